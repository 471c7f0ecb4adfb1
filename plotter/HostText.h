// Decoding of texts that come from the host: UTF-8, or Windows-1251 when they are not valid UTF-8.
#pragma once

#include <QList>
#include <QString>

#include <string>
#include <vector>

QString hostTextToQString(const std::string& text);
QList<QString> hostTextsToQStringList(const std::vector<std::string>& texts);
