<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>SceneView</name>
    <message>
        <source>Single Select</source>
        <translation>Выбор объекта</translation>
    </message>
    <message>
        <source>AddPoint</source>
        <translation>Создание точки</translation>
    </message>
    <message>
        <source>FitIn</source>
        <translation>Центрирование</translation>
    </message>
    <message>
        <source>Projection</source>
        <translation>Проекция</translation>
    </message>
    <message>
        <source>Pan</source>
        <translation>Панорамирование</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Вращение</translation>
    </message>
    <message>
        <source>Box Zoom</source>
        <translation>Вписать в вид</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Динамический зум</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Настройки вида проекта</translation>
    </message>
    <message>
        <source>FlexBodySettings</source>
        <translation>Настройки визуализации упругих тел</translation>
    </message>
    <message>
        <source>Grid</source>
        <translation>Включить сетку</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Включить фильтр</translation>
    </message>
    <message>
        <source>DisplayMode</source>
        <translation>Включить реальное изображение</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation>Включить затенение</translation>
    </message>
    <message>
        <source>Trace</source>
        <translation>Включить след</translation>
    </message>
    <message>
        <source>MoveBody</source>
        <translation>Перемещение звена курсором</translation>
    </message>
    <message>
        <source>Forces</source>
        <translation>Включить показ сил</translation>
    </message>
    <message>
        <source>AllForces</source>
        <translation>Показать все силы проекта</translation>
    </message>
    <message>
        <source>BodyForces</source>
        <translation>Силы, действующие на звено</translation>
    </message>
    <message>
        <source>Front</source>
        <translation>Вид спереди</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Вид сзади</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Вид слева</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Вид справа</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>Вид сверху</translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation>Вид снизу</translation>
    </message>
    <message>
        <source>Isometric</source>
        <translation>Изометрия</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Панель инструментов</translation>
    </message>
    <message>
        <source>Controller</source>
        <translation>Пульт</translation>
    </message>
    <message>
        <source>Statusbar</source>
        <translation>Строка состояния</translation>
    </message>
    <message>
        <source>CoordinateSystem</source>
        <translation>Система координат</translation>
    </message>
    <message>
        <source>Closest coordinate plane</source>
        <translation>Ближайшая координатная плоскость</translation>
    </message>
    <message>
        <source>Copy image</source>
        <translation>Скопировать изображение</translation>
    </message>
    <message>
        <source>Box Select Depth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Point</source>
        <translation>Перемещение точки</translation>
    </message>
    <message>
        <source>Rotate around cursor</source>
        <translation>Вращение вокруг точки</translation>
    </message>
    <message>
        <source>Box Select</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scene View</source>
        <translation>Вид проекта</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation>Фильтры</translation>
    </message>
    <message>
        <source>Auxiliary</source>
        <translation>Дополнительные</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Имя</translation>
    </message>
    <message>
        <source>Main</source>
        <translation>Основные</translation>
    </message>
    <message>
        <source>Visual
representation</source>
        <translation>Визуальное
представление</translation>
    </message>
    <message>
        <source>Objects</source>
        <translation>Объекты</translation>
    </message>
    <message>
        <source>Show all</source>
        <translation>Показать все</translation>
    </message>
    <message>
        <source>Hide all</source>
        <translation>Скрыть все</translation>
    </message>
    <message>
        <source>Names</source>
        <translation>Имена</translation>
    </message>
    <message>
        <source>Default filter</source>
        <translation>Стандартный фильтр</translation>
    </message>
    <message>
        <source>Enable filter</source>
        <translation>Включить фильтр</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Изображение</translation>
    </message>
    <message>
        <source>Arrow size</source>
        <translation>Размер векторов</translation>
    </message>
    <message>
        <source>Smaller</source>
        <translation>Меньше</translation>
    </message>
    <message>
        <source>Bigger</source>
        <translation>Больше</translation>
    </message>
    <message>
        <source>Style</source>
        <translation>Стиль</translation>
    </message>
    <message>
        <source>Wireframe</source>
        <translation>Каркасный</translation>
    </message>
    <message>
        <source>Solid</source>
        <translation>Закрашенный</translation>
    </message>
    <message>
        <source>Trace</source>
        <translation>След</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Включить</translation>
    </message>
    <message>
        <source>Fade</source>
        <translation>Затухание</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Выкл.</translation>
    </message>
    <message>
        <source>Max</source>
        <translation>Макс.</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Качество</translation>
    </message>
    <message>
        <source>UI Elements</source>
        <translation>Состав</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Панель инструментов</translation>
    </message>
    <message>
        <source>Statusbar</source>
        <translation>Строка состояния</translation>
    </message>
    <message>
        <source>Coordinate system</source>
        <translation>Система координат</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Цвет</translation>
    </message>
    <message>
        <source>selection</source>
        <translation>выделение</translation>
    </message>
</context>
<context>
    <name>Controller</name>
    <message>
        <source>Controller</source>
        <translation>Пульт</translation>
    </message>
    <message>
        <source>Rotate</source>
        <translation>Вращение</translation>
    </message>
    <message>
        <source>Translate</source>
        <translation>Перемещение</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>Масштаб</translation>
    </message>
</context>
<context>
    <name>Mekvora::Graphics::Controller</name>
    <message>
        <source>deg</source>
        <translation>грд</translation>
    </message>
    <message>
        <source>rad</source>
        <translation>рад</translation>
    </message>
    <message>
        <source>M</source>
        <translation>М</translation>
    </message>
    <message>
        <source>cm</source>
        <translation>см</translation>
    </message>
    <message>
        <source>mm</source>
        <translation>мм</translation>
    </message>
</context>
<context>
    <name>CS_StatusBar</name>
    <message>
        <source>Cartesian</source>
        <translation>Декартова</translation>
    </message>
    <message>
        <source>Cylindrical</source>
        <translation>Цилиндрическая</translation>
    </message>
    <message>
        <source>Spherical</source>
        <translation>Сферическая</translation>
    </message>
    <message>
        <source>Select node</source>
        <translation>Выбор базового узла</translation>
    </message>
    <message>
        <source>Project</source>
        <translation>Проект</translation>
    </message>
    <message>
        <source>X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Y</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Z</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Mekvora::Graphics::ForceView::TableModel</name>
    <message>
        <source>Object</source>
        <translation>Объект</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Изображение</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Цвет</translation>
    </message>
    <message>
        <source>Force</source>
        <translation>Сила</translation>
    </message>
    <message>
        <source>Moment</source>
        <translation>Момент</translation>
    </message>
    <message>
        <source>Reduction point</source>
        <translation>Точка приведения</translation>
    </message>
    <message>
        <source>object point</source>
        <translation>точка объекта</translation>
    </message>
</context>
<context>
    <name>ForceViewDialog</name>
    <message>
        <source>Force</source>
        <translation>Сила</translation>
    </message>
    <message>
        <source>Moment</source>
        <translation>Момент</translation>
    </message>
</context>
</TS>
