#pragma once
// Conversion between the logic's Windows-1251 texts and the windows' QStrings.

#include "records/cp1251.h"

#include <QColor>
#include <QString>

#include <string>
#include <string_view>

namespace client {

inline QString toQt(std::string_view cp1251)
{
    return QString::fromStdString(records::cp1251::toUtf8(cp1251));
}

inline std::string fromQt(const QString& text)
{
    return records::cp1251::fromUtf8(text.toStdString());
}

template <typename Rgb>
QColor toQColor(const Rgb& rgb)
{
    return QColor(rgb.r, rgb.g, rgb.b);
}

} // namespace client
