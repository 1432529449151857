// Small helpers the dialog's page files share while they build their controls.
#pragma once

#include <QColor>

namespace qxChartPropertiesBuild {

// The text colour of a range edit whose value is refused.
inline const QColor InvalidRangeColor{Qt::red};

// The widget, named so that code and tests find it by its name.
template <class W> W *Named(W *Widget, const char *Name)
{
    Widget->setObjectName(Name);
    return Widget;
}

} // namespace qxChartPropertiesBuild
