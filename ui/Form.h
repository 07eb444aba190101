#pragma once

#include "Errors.h"

#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>

namespace obst {

// A layout that cannot be loaded, or that names a component or handler the form lacks.
class ELayoutError : public EError {
public:
    using EError::EError;
};

// The name a layout gives a class: its C++ name without the namespace, such as "TButton".
QString LayoutClassName(const QMetaObject& metaObject);

// Where a window whose frame is frame goes on a screen whose available area is available: where
// it already lies wholly inside, unchanged; otherwise moved, then shrunk as little as needed (to
// no less than minimum, the least frame size) so that all of it is inside.
QRect FitWithin(const QRect& frame, const QRect& available, const QSize& minimum);

// The component with this name and class among owner's components, such as a form's; a form's
// fields are set with it.
template <class Component>
Component* FindComponent(const QWidget& owner, const char* name)
{
    auto* component = owner.findChild<Component*>(QString::fromLatin1(name));
    if (component == nullptr) {
        throw ELayoutError(std::string("The layout of ") + owner.metaObject()->className() + " has no component " +
                           name + " of class " + Component::staticMetaObject.className());
    }
    return component;
}

// A layout stored under layoutName with one of its components and the containers it lies in,
// for LoadComponent, the top one a plain widget in the form's place.
std::unique_ptr<QWidget> LoadContainers(const QString& layoutName, const char* name);

// Builds the component of the stored layout with this name and class, with the components
// inside it, as a child of parent, and none of the form's others: it is created amid its
// containers, with what it takes from them (the form's font), as in the whole form.
template <class Component>
Component& LoadComponent(const QString& layoutName, const char* name, QWidget& parent)
{
    const std::unique_ptr<QWidget> containers = LoadContainers(layoutName, name);
    auto* component = FindComponent<Component>(*containers, name);
    // Moved under parent it would take parent's font instead, for what it makes later.
    const QFont font = component->font();
    component->setParent(&parent);
    component->setFont(font);
    return *component;
}

// A window built from a stored layout: a Qt Designer file in the program's resources that
// creates the components, sets their properties and binds their events to the form's handlers
// by name. The form owns its components. It opens at its stored position and size wherever they
// fit the screen's available area, and otherwise as close to them as the area allows.
class TForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Top READ Top WRITE SetTop)

public:
    void setVisible(bool visible) override;

    // The window's outer position on the screen, frame included.
    int Left() const { return pos().x(); }
    void SetLeft(int left) { move(left, pos().y()); }
    int Top() const { return pos().y(); }
    void SetTop(int top) { move(pos().x(), top); }

protected:
    explicit TForm(QWidget* parent = nullptr);

    bool event(QEvent* event) override;

    // Loads the layout stored under layoutName into this form and binds its events: a
    // component's property "OnClick" names the handler, a method of the form taking the
    // sender. Call it from the constructor of the form's class, whose handlers it binds.
    void LoadLayout(const QString& layoutName);

private:
    void BindEvents(const QString& layoutName);
    // Keeps the whole window, frame included, on its screen's available area.
    void FitOnScreen();

    // The window is fitted when first shown, and again once the window manager has placed it:
    // a window system may tell the frame's size only then.
    enum class Placement { Stored, AwaitingWindowManager, Placed };
    Placement placement_ = Placement::Stored;
};

} // namespace obst
