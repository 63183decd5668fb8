#pragma once
// What the timeline list draws of its own: the target map of a row, the grey
// text of subdivision beats and the line above the first row of each measure.
// The window's paint handlers call these with a painter already translated to
// the cell's top left corner.
#include <QColor>
#include <QString>
#include <string>

class QPainter;
class LineArray;

// The target map of one row: the fifteen position dashes and every line of la
// that shares a level with difficultyLevels (Bash as a small circle, other
// types as an arrow turned by Rotation, positions 13-15 as plus signs).
void DrawLinesInList(QPainter& g, const LineArray& la, bool selected, const std::string& difficultyLevels);

// A "Beat" text with a decimal point belongs to a subdivision row.
bool BeatTextIsSubdivision(const QString& beatText);
// The colour of a subdivision row's "Beat" text: grey, and on a selected row
// a light grey that stays readable on TimelineHighlightColor().
QColor SubdivisionBeatColor(bool selected = false);
// The timeline's selection highlight, dark enough that white text and the
// light grey of a selected subdivision both keep a contrast of 4.5:1.
QColor TimelineHighlightColor();

// True when a separator line belongs above the row: every row but the first
// whose "Measure" text differs from the row before it.
bool RowStartsMeasure(const QString& measureText, const QString& previousMeasureText, int row);
