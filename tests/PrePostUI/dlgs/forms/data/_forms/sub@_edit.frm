<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>SubForm</class>
 <widget class="QDialog" name="SubForm">
  <property name="geometry"><rect><x>0</x><y>0</y><width>300</width><height>160</height></rect></property>
  <layout class="QVBoxLayout" name="column">
   <item><widget class="QLineEdit" name="__set_ass_name"/></item>
   <item><widget class="QLineEdit" name="m_edit"><property name="object" stdset="0"><string>m</string></property></widget></item>
   <item><widget class="QLineEdit" name="k_edit"><property name="object" stdset="0"><string>k</string></property></widget></item>
   <item><widget class="QDialogButtonBox" name="buttons"><property name="standardButtons"><set>QDialogButtonBox::Apply|QDialogButtonBox::Cancel|QDialogButtonBox::Ok</set></property></widget></item>
  </layout>
 </widget>
 <tabstops><tabstop>m_edit</tabstop><tabstop>k_edit</tabstop></tabstops>
 <resources/>
 <connections/>
</ui>
