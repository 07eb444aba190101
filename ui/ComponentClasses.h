#pragma once

#include <QHash>
#include <QString>

class QWidget;

namespace obst {

// Creates a component of one class for a layout, as a child of parent.
using TComponentFactory = QWidget* (*)(QWidget* parent);

// Every component class a stored layout may name, under its layout class name ("TButton"). Kept
// in one list that the form loader reads, so that every class is linked into each program that
// loads a layout.
const QHash<QString, TComponentFactory>& ComponentClasses();

} // namespace obst
