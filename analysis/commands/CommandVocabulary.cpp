// The command family of the model language in one ordered table, and the command creator.
#include "analysis/commands/CommandVocabulary.h"

#include <initializer_list>
#include <memory>

#include "analysis/commands/ConditionCommandVocabulary.h"
#include "analysis/commands/FrequencyCommands.h"
#include "analysis/commands/dmsComDoReforms.h"
#include "analysis/commands/dmsComDynamics.h"
#include "analysis/multirun/MultiRunVocabulary.h"
#include "model/core/TypeCodes.h"
#include "model/language/ObjectFactory.h"
#include "model/values/dmsRandomValue.h"

namespace {

// Builds one descriptor in place: positional parameters first (their count is fixed up front, so
// the element kind of a list can take its index i + n), then the key parameters in index order.
class ClassRow {
public:
    // The descriptor joins the list at once and is filled in afterwards through info_. A ClassRow
    // can therefore be a temporary: when it goes at the end of the statement, the descriptor stays
    // in the list.
    ClassRow(dmsClassInfoList& list, const char* keyword, int type, int method, int positional)
    {
        auto c = std::make_unique<dmsClassInfo>();
        c->keyword = keyword;
        c->typeCode = type;
        c->methodCode = method;
        // Given by hand, and it must equal the number of positional calls that follow, because
        // List computes an index from it before those calls are complete.
        c->declaredParamCount = static_cast<std::uint16_t>(positional);
        c->captionId = dmsBitmap::BM_Empty;
        // Commands are marked for the class menu; the auxiliary types, such as random values and
        // design variables, are not.
        c->inClassMenu = type == dmsType::COMMAND;
        // Taken before the move, which leaves c empty.
        info_ = c.get();
        list.push_back(std::move(c));
    }

    // Fills the next free index and steps on, so the order of the calls is the order of the
    // parameters.
    ClassRow& Param(int kind, const char* description)
    {
        info_->paramKinds[next_] = kind;
        info_->paramDescriptions[next_] = description;
        ++next_;
        return *this;
    }
    ClassRow& Scalar(const char* description) { return Param(dmsType::SCALAR, description); }
    ClassRow& List(int element, const char* description)
    {
        // Must come before Param, which advances next_. In vibrationResponse, with two positional
        // parameters, the lists take indexes 0 and 1 and their element kinds go to 0 + 2 = 2 and 1
        // + 2 = 3.
        info_->paramKinds[next_ + info_->declaredParamCount] = element;
        return Param(dmsType::OBJ_LIST, description);
    }
    ClassRow& Flag(const char* description, std::initializer_list<int> allowed)
    {
        // Stored at the index of the flag itself, so it has to be written before Param steps on.
        info_->paramFlagValues[next_] = dmsCodeSet(allowed.begin(), allowed.end());
        return Param(dmsType::FLAG, description);
    }
    // The allowed values stay at the list's own index, apart from the element kind. In
    // optimizeComplex the list is parameter 4 of 8: the values go to index 4 and the kind FLAG to
    // 4 + 8 = 12.
    ClassRow& FlagList(const char* description, std::initializer_list<int> allowed)
    {
        info_->paramFlagValues[next_] = dmsCodeSet(allowed.begin(), allowed.end());
        return List(dmsType::FLAG, description);
    }
    // Goes on with the same counter, so keys must follow the last positional parameter. In
    // boundaryProblem, with seven of those, the keys take indexes 7, 8 and 9. paramKinds is left
    // alone, since its entry 7 there already holds the element kind of the first list.
    ClassRow& Key(int key, const char* description)
    {
        info_->paramKeys[next_] = key;
        info_->paramDescriptions[next_] = description;
        ++next_;
        return *this;
    }
    // One string for the whole class, with a field closed by a semicolon for each positional
    // parameter and none for the keys. In "[s];[s];;" of constGear the third field is empty.
    ClassRow& Units(const char* units)
    {
        info_->paramUnits = units;
        return *this;
    }
    // Replaces the empty picture set by the constructor.
    ClassRow& Picture(int bitmap)
    {
        info_->captionId = bitmap;
        return *this;
    }

private:
    dmsClassInfo* info_ = nullptr;
    int next_ = 0;
};

// Shared texts of the time integration commands.
constexpr const char* kInterval = "Длина отрезка интегрирования";
constexpr const char* kStep = "Стандартный шаг интегрирования";
constexpr const char* kSplit = "Степень 2-ух кратного дробления стартовых шагов";
constexpr const char* kMinStep = "Минимальный шаг интегрирования";
constexpr const char* kMaxStep = "Максимальный шаг интегрирования";
constexpr const char* kAbsError = "Абсолютная погрешность";
constexpr const char* kRelError = "Относительная погрешность";

// One time integration command: its keyword, its method code, the texts of its scalar parameters
// and their units.
struct DynamicsRow {
    const char* keyword;
    int method;
    // Entries that a row leaves out are null, and the first null ends the list. A row that uses
    // all seven has no null, so a reader needs the bound as well.
    const char* params[7];
    const char* units;
};

// A new row needs as many unit fields as it has texts, and its method code must be one that
// CreateCommand can turn into an object.
constexpr DynamicsRow kDynamics[] = {
    {"constRK4", dmsMethod::DYNAMICS_CRK4, {kInterval, kStep}, "[s];[s];"},
    {"autoRKF5",
     dmsMethod::DYNAMICS_ARKF5,
     {kInterval, kStep, kMinStep, kMaxStep, kAbsError, kRelError},
     "[s];[s];[s];[s];;;"},
    {"explicitEULER", dmsMethod::DYNAMICS_EULER, {kInterval, kStep}, "[s];[s];"},
    {"implicitEULER", dmsMethod::DYNAMICS_IEULER_CONST, {kInterval, kStep}, "[s];[s];"},
    {"constGear", dmsMethod::DYNAMICS_Gear_CONST, {kInterval, kStep, kSplit}, "[s];[s];;"},
    {"constPARK", dmsMethod::DYNAMICS_Park3_CONST, {kInterval, kStep, kSplit}, "[s];[s];;"},
    {"autoPARK",
     dmsMethod::DYNAMICS_Park3_AUTO,
     {kInterval, kStep, kSplit, kMinStep, kMaxStep, kAbsError, kRelError},
     "[s];[s];;[s];[s];;;"},
};

void AddDynamicsClasses(dmsClassInfoList& list)
{
    for (const DynamicsRow& row : kDynamics) {
        int n = 0;
        // For constRK4 the entry at index 2 is null and n becomes 2. autoPARK fills all seven, and
        // there the test n < 7, made first, keeps the loop from reading past the array.
        while (n < 7 && row.params[n])
            ++n;
        ClassRow c(list, row.keyword, dmsType::COMMAND, row.method, n);
        for (int i = 0; i < n; ++i)
            c.Scalar(row.params[i]);
        // These four keys are the same for each integrator, but their indexes depend on n: 2 to 5
        // for constRK4, 7 to 10 for autoPARK.
        c.Key(dmsKey::keyIntgr_stepOut, "Шаг вывода")
            .Key(dmsKey::keyIntgr_dTimeOut, "Минимальный временной интервал вывода")
            .Key(dmsKey::keyIntgr_outBeforeEvent, "Параметр, задающий вывод на экран и сохранение в файл результатов "
                                                  "шагов интегрирования перед событием")
            .Key(dmsKey::keyIntgr_outAfterEvent, "Параметр, задающий вывод на экран и сохранение в файл результатов "
                                                 "шагов интегрирования после события")
            .Units(row.units);
    }
}

// Shared by identification and optimizeComplex, so both accept the same methods. At namespace
// scope the array behind the initializer_list lasts as long as the program, so the list can be
// passed on freely.
constexpr std::initializer_list<int> kOptimisationMethods = {dmsFlag::flagNelderMead, dmsFlag::flagCMAES,
                                                             dmsFlag::flagCG, dmsFlag::flagLM, dmsFlag::flagIPOPT};
// Used as a single flag by optimizeHookeJeeves and as the values of a flag list by
// optimizeComplex.
constexpr std::initializer_list<int> kExtremumTypes = {dmsFlag::flagLocMin, dmsFlag::flagLocMax};
constexpr const char* kOptimisationMethod = "Параметр определяет метод оптимизации";
constexpr const char* kDesignVariables = "Список специальных объектов описания входных параметров";
constexpr const char* kConstraints = "Список ограничений датчиков ММС в виде неравенств";

void AddFrequencyAndConditionClasses(dmsClassInfoList& list)
{
    // The scalar is parameter 0 and the list parameter 1, with its element kind at 1 + 2 = 3. The
    // two keys take indexes 2 and 3 in the key array, which does not clash with that kind.
    ClassRow(list, "posTrace", dmsType::COMMAND, dmsMethod::TRACE_POS, 2)
        .Scalar("Количество точек в траектории положений")
        .List(dmsType::COM_ELEMENT_CONDITION,
              "Список условий, которые необходимо выполнить при расчете траектории положений")
        .Key(dmsKey::keyCommand, "Команда выполняемая в каждой точке траектории")
        .Key(dmsKey::keyTraceResult, "Параметр определяет вывод результатов расчета траектории положений")
        .Units("[];;");

    ClassRow(list, "condChange", dmsType::COMMAND, dmsMethod::CONDITION_CHANGE, 1)
        .List(dmsType::COM_ELEMENT_CONDITION, "Список условий, которые необходимо обеспечить при выполнении команды")
        .Key(dmsKey::keyOutBeforeCommand, "Флаг вывода результатов до команды")
        .Key(dmsKey::keyOutAfterCommand, "Флаг вывода результатов после команды");

    constexpr const char* kDamping = "Флаг учета демпфирования при расчете";
    // Without positional parameters the key starts at index 0.
    ClassRow(list, "normalModes", dmsType::COMMAND, dmsMethod::NORMAL_MODES, 0).Key(dmsKey::keyFreqDamping, kDamping);

    ClassRow(list, "vibrationResponse", dmsType::COMMAND, dmsMethod::VIBRATION, 2)
        .List(dmsType::SENSOR, "Список выходных датчиков, анализируемых командой")
        .List(dmsType::SCALAR, "Список частот, на которых будет проводиться анализ")
        .Key(dmsKey::keyFreqDamping, kDamping);

    // Element kinds are written for the lists alone: 2 + 6 = 8 for the sensors and 3 + 6 = 9 for
    // the frequencies. The entries of the other parameters keep their default.
    ClassRow(list, "vibrationResponseNL", dmsType::COMMAND, dmsMethod::NONLINEAR_VIBRATION, 6)
        .Param(dmsType::FUNCTION,
               "Абстрактная функция, которая будет переопределяться командой в зависимости от частоты")
        .Param(dmsType::SENSOR, "Входной датчик")
        .List(dmsType::SENSOR, "Список выходных датчиков, анализируемых командой")
        .List(dmsType::SCALAR, "Список частот, на которых будет проводиться анализ")
        .Scalar("Число полных колебаний, на которых будет производиться расчет")
        .Param(dmsType::COMMAND, "Команда динамики, параметры которой будут использоваться при расчете")
        .Key(dmsKey::keyStartCycles, "Число полных колебаний, которые не будут использоваться при анализе");

    // The elements are of type COMMAND, the type of the sequence itself, so this description lets
    // one sequence hold another.
    ClassRow(list, "sequence", dmsType::COMMAND, dmsMethod::LIST_COMMAND, 1)
        .List(dmsType::COMMAND, "Список команд, включенных в состав последовательности команд");
}

// Apart from execReforms, these classes end their positional parameters with a COMMAND, the
// calculation that the study runs.
void AddMultiRunClasses(dmsClassInfoList& list)
{
    // The elements of the first list are the random value objects that kRandomValues describes.
    ClassRow(list, "MonteCarlo", dmsType::COMMAND, dmsMethod::MONTE_CARLO, 5)
        .Scalar("Число расчетов")
        .List(dmsType::COM_ELEMENT_RANDOM_VALUE, "Список исходных случайных параметров")
        .List(dmsType::SENSOR, "Список выходных параметров")
        .Param(dmsType::STRING, "Имя файла для записи результатов расчета")
        .Param(dmsType::COMMAND, "Команда, которая будет использоваться для расчета процесса функционирования ММС "
                                 "при проведении исследования")
        .Key(dmsKey::keyCalcs, "Список требуемых для проведения расчетов")
        .Key(dmsKey::keySeed, "Флаг базового числа генератора случайных чисел");

    // The first four lists run in parallel: entry i of each belongs to the same varied parameter,
    // giving the parameter, its start value, its total increment and its number of points. The
    // descriptor does not tie their lengths together.
    ClassRow(list, "parametricSweep", dmsType::COMMAND, dmsMethod::PARAMETRIC_SWEEP, 6)
        .List(dmsType::SCALAR, "Список исходных варьируемых параметров")
        .List(dmsType::SCALAR, "Список начальных значений исходных варьируемых параметров")
        .List(dmsType::SCALAR, "Список общих приращений к начальным значениям исходных варьируемых параметров")
        .List(dmsType::SCALAR, "Список скаляров, значения которых определяют количество точек при варьировании "
                               "соответствующего исходного параметра")
        .List(dmsType::SENSOR, "Список выходных характеристик")
        .Param(dmsType::COMMAND, "Команда, которая будет использоваться для расчета процесса функционирования ММС "
                                 "при проведении параметрического анализа");

    constexpr const char* kSensitivityCommand = "Команда, которая будет использоваться для расчета процесса "
                                                "функционирования ММС при проведении анализа чувствительности";
    ClassRow(list, "sensitivity", dmsType::COMMAND, dmsMethod::SENSITIVITY, 6)
        .List(dmsType::SCALAR, "Список входных (варьируемых) параметров")
        .List(dmsType::SCALAR, "Список левых границ варьирования входных параметров")
        .List(dmsType::SCALAR, "Список правых границ варьирования входных параметров")
        .List(dmsType::SENSOR, "Список выходных характеристик")
        .Scalar("Количество базовых точек для расчета")
        .Param(dmsType::COMMAND, kSensitivityCommand);

    // Unlike sensitivity, the number of points is a list with an entry for each parameter. It
    // stands before the sensors, so indexes 3 and 4 have swapped roles between the two classes.
    ClassRow(list, "sensitivityHC", dmsType::COMMAND, dmsMethod::SENSITIVITY_HC, 6)
        .List(dmsType::SCALAR, "Список входных (варьируемых) параметров")
        .List(dmsType::SCALAR, "Список левых границ варьирования входных параметров")
        .List(dmsType::SCALAR, "Список правых границ варьирования входных параметров")
        .List(dmsType::SCALAR, "Список количества точек данного параметра для расчета")
        .List(dmsType::SENSOR, "Список выходных характеристик")
        .Param(dmsType::COMMAND, kSensitivityCommand);

    // The three lists take objects of types described in AddAuxiliaryClasses. The filled unit
    // fields, 4 and 5, belong to the two scalars.
    ClassRow(list, "identification", dmsType::COMMAND, dmsMethod::IDENTIFICATION, 7)
        .Flag(kOptimisationMethod, kOptimisationMethods)
        .List(dmsType::IDENTIFICATION_VARIABLE, "Список специальных объектов описания идентифицируемых параметров")
        .List(dmsType::IDENTIFICATION_FUNCTION, "Список специальных объектов описания выходных характеристик – функций")
        .List(dmsType::IDENTIFICATION_VALUE, "Список специальных объектов описания выходных характеристик – значений")
        .Scalar("Точность поиска оптимальных значений параметров в нормированном пространстве изменения их значений")
        .Scalar("Максимальное число итераций")
        .Param(dmsType::COMMAND, "Команда, которая будет использоваться для расчета процесса функционирования ММС "
                                 "при проведении идентификации")
        .Key(dmsKey::keyMaxNumCalcs, "Максимальное число расчетов модели")
        .Key(dmsKey::keyCONSTRAINT, kConstraints)
        .Units(";;;;[];[];;");

    // The objective is one sensor with one extremum flag, where optimizeComplex takes a list of
    // each.
    ClassRow(list, "optimizeHookeJeeves", dmsType::COMMAND, dmsMethod::OPT_HOOKEJEEVES, 6)
        .List(dmsType::DESIGN_VARIABLE, kDesignVariables)
        .Param(dmsType::SENSOR, "Датчик, используемый при формировании целевой функции")
        .Flag("Параметр определяет тип экстремума целевой функции", kExtremumTypes)
        .Scalar("Относительная погрешность при решении задачи оптимизации")
        .Scalar("Максимальное число итераций")
        .Param(dmsType::COMMAND, "Команда, которая будет использоваться для расчета процесса функционирования ММС "
                                 "при проведении исследования")
        .Units(";;;[];[];;");

    // Parameters 2, 3 and 4 run in parallel: a sensor of the objective, its weight and its type of
    // extremum.
    ClassRow(list, "optimizeComplex", dmsType::COMMAND, dmsMethod::OPT_COMPLEX, 8)
        .Flag(kOptimisationMethod, kOptimisationMethods)
        .List(dmsType::DESIGN_VARIABLE, kDesignVariables)
        .List(dmsType::SENSOR, "Список датчиков, формирующих целевую функцию")
        .List(dmsType::SCALAR, "Список весовых коэффициентов датчиков, формирующих целевую функцию")
        .FlagList("Список типов экстремума датчиков", kExtremumTypes)
        .Scalar("Относительная погрешность при решении задачи оптимизации")
        .Scalar("Максимальное число итераций")
        .Param(dmsType::COMMAND, "Команда, которая будет использоваться для расчета процесса функционирования ММС "
                                 "при проведении идентификации")
        .Key(dmsKey::keyMaxNumCalcs, "Маскимальное число расчетов модели")
        .Key(dmsKey::keyCONSTRAINT, kConstraints)
        .Units(";;;;;[];[];;");

    ClassRow(list, "execReforms", dmsType::COMMAND, dmsMethod::DO_REFORMS, 1)
        .List(dmsType::REFORM, "Список реформ, которые выполняются последовательно в момент срабатывания команды")
        .Picture(dmsBitmap::BM_M0_DO_REFORMS);
}

// One random distribution. The parameter that receives the random value is common to all of them
// and is not part of the row.
struct RandomRow {
    const char* keyword;
    int method;
    // The second text is null for a distribution with one parameter, such as chiSquared.
    const char* params[2];
};

constexpr RandomRow kRandomValues[] = {
    {"uniform",
     dmsMethod::UNIFORM,
     {"Левая граница интервала значений параметра", "Правая граница интервала значений параметра"}},
    {"normal",
     dmsMethod::NORMAL,
     {"Математическое ожидание значений параметра", "Среднеквадратичное отклонение значений параметра"}},
    {"lognormal",
     dmsMethod::LOGNORMAL,
     {"Математическое ожидание значений логарифма параметра",
      "Среднеквадратичное отклонение значений логарифма параметра"}},
    {"chiSquared", dmsMethod::CHI_SQUARED, {"Число степеней свободы"}},
    {"cauchy", dmsMethod::CAUCHY, {"Параметр сдвига", "Параметр масштаба"}},
    {"exponential", dmsMethod::EXPONENTIAL, {"Интенсивность"}},
};

void AddAuxiliaryClasses(dmsClassInfoList& list)
{
    for (const RandomRow& row : kRandomValues) {
        // Counts the common parameter as well: uniform has two texts and gets 3, chiSquared has
        // one and gets 2. The first text is not tested, so each row must give it.
        const int n = row.params[1] ? 3 : 2;
        ClassRow c(list, row.keyword, dmsType::COM_ELEMENT_RANDOM_VALUE, row.method, n);
        c.Scalar("Исходный случайный параметр");
        // Here i is the index in the class, where 0 is the common parameter, so the text is one
        // place back: for cauchy, i = 1 takes the shift and i = 2 the scale.
        for (int i = 1; i < n; ++i)
            c.Scalar(row.params[i - 1]);
    }

    // This class and cond share a type code, so both fit the condition lists of posTrace and
    // condChange; the method code tells them apart.
    ClassRow(list, "condValue", dmsType::COM_ELEMENT_CONDITION, dmsMethod::CE_CONDITION_CONSTRAINT, 2)
        .Param(dmsType::CONDITION, "Условие состояния, имеющее характерное значение")
        .Param(dmsType::SENSOR, "Значение условия состояния")
        .Key(dmsKey::keyDataType, "Определяет тип значения сенсора V1");
    ClassRow(list, "cond", dmsType::COM_ELEMENT_CONDITION, dmsMethod::CE_CONDITION_RIGID_REFORM, 1)
        .Param(dmsType::CONDITION, "Условие состояния");

    // Gives both kinds of variable the same indexes 0 to 4: three scalars, then the two bounds. It
    // returns the row so that a caller can add more keys.
    auto designParams = [](ClassRow& c) -> ClassRow& {
        return c.Scalar("Входной параметр")
            .Scalar("Начальное значение входного параметра")
            .Scalar("Масштабный коэффициент входного параметра")
            .Key(dmsKey::keyLOWER_BOUND, "Нижняя граница значений входного параметра")
            .Key(dmsKey::keyUPPER_BOUND, "Верхняя граница значений входного параметра");
    };
    // A named row, because the lambda takes a non-const reference, to which a temporary cannot
    // bind.
    ClassRow design(list, "designVariable", dmsType::DESIGN_VARIABLE, dmsMethod::VOIDdms, 3);
    designParams(design);
    ClassRow identified(list, "identificationVariable", dmsType::IDENTIFICATION_VARIABLE, dmsMethod::VOIDdms, 3);
    // The two extra keys follow the common ones, at indexes 5 and 6.
    designParams(identified)
        .Key(dmsKey::keyExpectedValue, "Математическое ожидание значения входного параметра")
        .Key(dmsKey::keyStandardDeviation, "Среднеквадратичное отклонение значений входного параметра");

    // The seven positional parameters match the seven unit fields, of which only the last, for the
    // number of points, is filled.
    ClassRow(list, "identificationFunction", dmsType::IDENTIFICATION_FUNCTION, dmsMethod::VOIDdms, 7)
        .Param(dmsType::FUNCTION, "Эталонная выходная характеристика")
        .Param(dmsType::SENSOR, "Расчетная выходная характеристика модели")
        .Param(dmsType::SENSOR, "Аргумент выходных характеристик")
        .Scalar("Коэффициент эквивалентности")
        .Scalar("Левая граница аргумента")
        .Scalar("Правая граница аргумента")
        .Scalar("Количество точек для сравнения")
        .Units(";;;;;;[];");
    ClassRow(list, "identificationValue", dmsType::IDENTIFICATION_VALUE, dmsMethod::VOIDdms, 3)
        .Scalar("Эталонная выходная характеристика")
        .Param(dmsType::SENSOR, "Расчетная выходная характеристика модели")
        .Scalar("Коэффициент эквивалентности");
}

void AddBoundaryProblemClass(dmsClassInfoList& list)
{
    // The three lists after the design variables run in parallel: an output sensor, the value it
    // should reach and its absolute tolerance.
    ClassRow(list, "boundaryProblem", dmsType::COMMAND, dmsMethod::BOUNDARY_PROBLEM, 7)
        .List(dmsType::DESIGN_VARIABLE, kDesignVariables)
        .List(dmsType::SENSOR, "Список выходных параметров")
        .List(dmsType::SCALAR, "Список требуемых значений выходных параметров")
        .List(dmsType::SCALAR, "Список абсолютных погрешностей выходных параметров")
        .Scalar("Максимальная относительная погрешность при расчете")
        .Scalar("Максимальное число итераций")
        .Param(dmsType::COMMAND, "Команда, которая будет использоваться для расчета процесса функционирования ММС "
                                 "при проведении исследования")
        .Key(dmsKey::keyNUM_OF_RAND_PNT, "Количество начальных приближений")
        .Key(dmsKey::keyCONSTRAINT, kConstraints)
        .Key(dmsKey::keyRESTRICTION_INEQUALITY, "Ограничение в виде условия")
        .Units(";;;;[];[];;");
}

// The type is ignored because this creator is registered for COMMAND alone; the method code picks
// the class.
dmsPassport* MakeCommand(int /*type*/, int method) { return CreateCommand(method); }

dmsPassport* MakeRandomValue(int /*type*/, int method) { return dmsRandomValue::Create(method); }

}  // namespace

// Each row appends to the list, so the order of these calls is the order of the descriptors.
// Moving a call reorders the whole vocabulary.
void RegisterCommandClasses(dmsClassInfoList& list)
{
    AddDynamicsClasses(list);
    AddFrequencyAndConditionClasses(list);
    AddMultiRunClasses(list);
    AddAuxiliaryClasses(list);
    AddBoundaryProblemClass(list);
}

// Registers creators for two types only. The conditions, design variables and identification
// objects get their descriptors from this family but no creator from this function.
void RegisterCommandVocabulary()
{
    RegisterClassFamily(dmsClassFamily::Command, &RegisterCommandClasses);
    RegisterObjectCreator(dmsType::COMMAND, &MakeCommand);
    RegisterObjectCreator(dmsType::COM_ELEMENT_RANDOM_VALUE, &MakeRandomValue);
}

// Makes the object for a method code by asking one family after another; the first that returns an
// object wins.
dmsPassport* CreateCommand(int methodCode)
{
    switch (methodCode) {
    // This method has no row in kDynamics, so the command can be made by its code but gets no
    // keyword from the tables above.
    case dmsMethod::DYNAMICS_PROGRAMM: return new dmsComDynamicsProgramm();
    case dmsMethod::DO_REFORMS: return new dmsComDoReforms();
    default: break;
    }
    // Null means that the code is not one of this family's, and the next family is asked.
    if (dmsPassport* made = CreateFrequencyCommand(methodCode))
        return made;
    if (dmsPassport* made = CreateConditionCommand(methodCode))
        return made;
    if (dmsPassport* made = CreateMultiRunCommand(methodCode))
        return made;
    // The last resort: a code that nobody above took, including those of kDynamics, ends here, and
    // the result is passed on unchecked, null included.
    return dmsComDynamicsVariant::Create(methodCode);
}
