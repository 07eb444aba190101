#include "Form.h"

#include "Application.h"
#include "ComponentClasses.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QMetaMethod>
#include <QScreen>
#include <QUiLoader>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace obst {

namespace {

// Creates the layout's components of the registered classes, and the form itself, when given,
// as its top widget; Qt's own classes the loader knows.
class TFormLoader : public QUiLoader {
public:
    explicit TFormLoader(QWidget* form = nullptr) : form_(form) {}

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        QWidget* widget = nullptr;
        if (form_ != nullptr && parent == nullptr && className == LayoutClassName(*form_->metaObject())) {
            widget = form_;
        } else if (const auto factory = ComponentClasses().constFind(className);
                   factory != ComponentClasses().constEnd()) {
            widget = (*factory)(parent);
        } else {
            return QUiLoader::createWidget(className, parent, name);
        }
        widget->setObjectName(name);
        return widget;
    }

private:
    QWidget* form_;
};

QByteArray StoredLayout(const QString& layoutName)
{
    QFile layout(QStringLiteral(":/layouts/%1.ui").arg(layoutName));
    if (!layout.open(QIODevice::ReadOnly)) {
        throw ELayoutError("The layout " + layoutName.toStdString() + " is not among the program's resources");
    }
    return layout.readAll();
}

// Builds the layout's widgets; returns the top one.
QWidget* Load(TFormLoader& loader, QByteArray layout, const QString& layoutName)
{
    QBuffer device(&layout);
    device.open(QIODevice::ReadOnly);
    QWidget* top = loader.load(&device);
    if (top == nullptr) {
        throw ELayoutError("The layout " + layoutName.toStdString() +
                           " could not be loaded: " + loader.errorString().toStdString());
    }
    return top;
}

// The layout without the components that neither hold the one named name nor lie in it, nor
// what names them (the tab order, the connections); its form a plain widget.
QByteArray LayoutOfContainers(const QByteArray& layout, const QString& layoutName, const QString& name)
{
    QDomDocument document;
    if (!document.setContent(layout)) {
        throw ELayoutError("The layout " + layoutName.toStdString() + " could not be read");
    }
    QDomElement component;
    const QDomNodeList widgets = document.elementsByTagName(QStringLiteral("widget"));
    for (int index = 0; index < widgets.size() && component.isNull(); ++index) {
        if (widgets.at(index).toElement().attribute(QStringLiteral("name")) == name) {
            component = widgets.at(index).toElement();
        }
    }
    if (component.isNull()) {
        throw ELayoutError("The layout " + layoutName.toStdString() + " has no component " + name.toStdString());
    }
    static const QStringList componentTags = {QStringLiteral("widget"), QStringLiteral("layout"), QStringLiteral("item"),
                                           QStringLiteral("tabstops"), QStringLiteral("connections")};
    for (QDomElement kept = component; kept.parentNode().isElement(); kept = kept.parentNode().toElement()) {
        QDomElement container = kept.parentNode().toElement();
        for (QDomElement child = container.firstChildElement(); !child.isNull();) {
            const QDomElement next = child.nextSiblingElement();
            if (child != kept && componentTags.contains(child.tagName())) {
                container.removeChild(child);
            }
            child = next;
        }
    }
    document.documentElement().firstChildElement(QStringLiteral("widget")).setAttribute(QStringLiteral("class"),
                                                                                        QStringLiteral("QWidget"));
    return document.toByteArray();
}

// Runs the form's handler for an event of one component: the handler is found by name, as the
// layout gives it, and called with the component as sender. An error the handler raises goes to
// the application's error display here, where the event arrives: it must not cross Qt's signal
// machinery.
void Fire(QWidget* form, const QMetaMethod& handler, QObject* sender)
{
    try {
        handler.invoke(form, Qt::DirectConnection, Q_ARG(QObject*, sender));
    } catch (...) {
        TApplication::Instance().HandleException(std::current_exception());
    }
}

} // namespace

QString LayoutClassName(const QMetaObject& metaObject)
{
    const QString name = QString::fromLatin1(metaObject.className());
    return name.mid(name.lastIndexOf(QLatin1Char(':')) + 1);
}

QRect FitWithin(const QRect& frame, const QRect& available, const QSize& minimum)
{
    // Along one axis: shrunk only when longer than the area, then moved inside; a window that
    // cannot be shrunk enough keeps its near edge, where its caption and menu are, inside.
    const auto fit = [](int start, int length, int availableStart, int availableLength, int minimumLength) {
        length = std::max(std::min(length, availableLength), minimumLength);
        start = std::max(std::min(start, availableStart + availableLength - length), availableStart);
        return std::pair{start, length};
    };
    const auto [left, width] = fit(frame.left(), frame.width(), available.left(), available.width(), minimum.width());
    const auto [top, height] = fit(frame.top(), frame.height(), available.top(), available.height(), minimum.height());
    return {left, top, width, height};
}

TForm::TForm(QWidget* parent) : QWidget(parent)
{
}

void TForm::setVisible(bool visible)
{
    if (!visible || placement_ != Placement::Stored || !isWindow()) {
        QWidget::setVisible(visible);
        return;
    }
    // Fitted before it appears, and again as soon as the frame is known: some platforms know it
    // once the window is shown, others once the window manager has placed it.
    FitOnScreen();
    QWidget::setVisible(true);
    FitOnScreen();
    placement_ = Placement::AwaitingWindowManager;
}

bool TForm::event(QEvent* event)
{
    if (placement_ == Placement::AwaitingWindowManager && event->spontaneous() &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        placement_ = Placement::Placed;
        const bool handled = QWidget::event(event);
        FitOnScreen();
        return handled;
    }
    return QWidget::event(event);
}

void TForm::FitOnScreen()
{
    const QScreen* screen = this->screen();
    if (screen == nullptr || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
        return;
    }
    // Unknown, and taken as none, until the platform tells it.
    const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    const QRect current(pos(), size().grownBy(frame));
    const QRect fitted = FitWithin(current, screen->availableGeometry(), minimumSize().grownBy(frame));
    if (fitted != current) {
        move(fitted.topLeft());
        resize(fitted.size().shrunkBy(frame));
    }
}

std::unique_ptr<QWidget> LoadContainers(const QString& layoutName, const char* name)
{
    TFormLoader loader;
    return std::unique_ptr<QWidget>(
        Load(loader, LayoutOfContainers(StoredLayout(layoutName), layoutName, QString::fromLatin1(name)), layoutName));
}

void TForm::LoadLayout(const QString& layoutName)
{
    TFormLoader loader(this);
    if (Load(loader, StoredLayout(layoutName), layoutName) != this) {
        throw ELayoutError("The layout " + layoutName.toStdString() + " is not of the form " +
                           metaObject()->className());
    }
    BindEvents(layoutName);
}

void TForm::BindEvents(const QString& layoutName)
{
    // The one event a layout binds: OnClick, raised by buttons.
    for (QAbstractButton* component : findChildren<QAbstractButton*>()) {
        const QVariant handlerName = component->property("OnClick");
        if (!handlerName.isValid()) {
            continue;
        }
        const QByteArray signature = handlerName.toString().toLatin1() + "(QObject*)";
        const int index = metaObject()->indexOfMethod(signature.constData());
        if (index < 0) {
            throw ELayoutError("The layout " + layoutName.toStdString() + " binds OnClick of " +
                               component->objectName().toStdString() + " to " + signature.toStdString() + ", which " +
                               metaObject()->className() + " lacks");
        }
        const QMetaMethod handler = metaObject()->method(index);
        connect(component, &QAbstractButton::clicked, this,
                [this, handler, component] { Fire(this, handler, component); });
    }
}

} // namespace obst
