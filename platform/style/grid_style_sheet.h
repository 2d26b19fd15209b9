#pragma once
// Colours and fonts of a grid's table view, by element. An invalid colour leaves the element's
// colour to the view's default.

#include <QColor>
#include <QString>

namespace tarvokin::style {

struct GridStyle {
    QColor background;
    QColor text;
    bool bold = false;
};

struct GridStyleSheet {
    QString caption;
    QString fontFamily;   // the family every styled element uses
    int fontPixelHeight = 11;
    GridStyle background, content, evenRows, oddRows, filterBox, incrementalSearch, footer, groupRows,
        groupByBox, header, inactiveSelection, rowIndicator, preview, selection;
};

} // namespace tarvokin::style
