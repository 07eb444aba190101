/*
 * Maps layout class names to functions that create the widgets, in one table built at the first
 * call; the form loader looks here before falling back to Qt's own classes.
 */
#include "ComponentClasses.h"

#include "Components.h"
#include "Form.h"
#include "GrowthChart.h"

namespace obst {

namespace {

template <class Component>
void Add(QHash<QString, TComponentFactory>& classes)
{
    // A Component without its own Q_OBJECT would be registered under its base class's name.
    classes.insert(LayoutClassName(Component::staticMetaObject),
                   [](QWidget* parent) -> QWidget* { return new Component(parent); });
}

} // namespace

const QHash<QString, TComponentFactory>& ComponentClasses()
{
    // The loader compares iterators from two calls, so both must see this same table.
    static const QHash<QString, TComponentFactory> classes = [] {
        QHash<QString, TComponentFactory> all;
        Add<TPanel>(all);
        Add<TButton>(all);
        Add<TLabeledEdit>(all);
        Add<TChart>(all);
        Add<TLineSeries>(all);
        return all;
    }();
    return classes;
}

} // namespace obst
