#include "Form.h"

#include "Application.h"
#include "Components.h"
#include "GrowthChart.h"

#include <QFile>
#include <QUiLoader>

#include <array>
#include <cstring>
#include <utility>

namespace obst {

namespace {

// The events a layout may bind, with the signal of the component that raises each.
constexpr std::array<std::pair<const char*, const char*>, 1> EventSignals = {{
    {"OnClick", SIGNAL(clicked())},
}};

// Creates the layout's components of our own classes, and the form itself as its top widget.
class TFormLoader : public QUiLoader {
public:
    explicit TFormLoader(QWidget* form) : form_(form) {}

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        QWidget* widget = nullptr;
        if (parent == nullptr && className == QLatin1String(StripNamespace(form_->metaObject()->className()))) {
            widget = form_;
        } else if (className == QLatin1String("TPanel")) {
            widget = new TPanel(parent);
        } else if (className == QLatin1String("TButton")) {
            widget = new TButton(parent);
        } else if (className == QLatin1String("TLabeledEdit")) {
            widget = new TLabeledEdit(parent);
        } else if (className == QLatin1String("TChart")) {
            widget = new TChart(parent);
        } else if (className == QLatin1String("TLineSeries")) {
            widget = new TLineSeries(parent);
        } else {
            return QUiLoader::createWidget(className, parent, name);
        }
        widget->setObjectName(name);
        return widget;
    }

private:
    static const char* StripNamespace(const char* className)
    {
        const char* separator = std::strrchr(className, ':');
        return separator == nullptr ? className : separator + 1;
    }

    QWidget* form_;
};

} // namespace

TForm::TForm(QWidget* parent) : QWidget(parent) {}

void TForm::LoadLayout(const QString& layoutName)
{
    QFile layout(QStringLiteral(":/layouts/%1.ui").arg(layoutName));
    if (!layout.open(QIODevice::ReadOnly)) {
        throw ELayoutError("The layout " + layoutName.toStdString() + " is not among the program's resources");
    }
    TFormLoader loader(this);
    if (loader.load(&layout) != this) {
        throw ELayoutError("The layout " + layoutName.toStdString() + " could not be loaded: " +
                           loader.errorString().toStdString());
    }
    BindEvents(layoutName);
}

void TForm::BindEvents(const QString& layoutName)
{
    QList<QObject*> components = findChildren<QObject*>();
    components.prepend(this);
    for (QObject* component : components) {
        for (const auto& [event, signal] : EventSignals) {
            const QVariant handlerName = component->property(event);
            if (!handlerName.isValid()) {
                continue;
            }
            const QByteArray signature = handlerName.toString().toLatin1() + "(QObject*)";
            const int index = metaObject()->indexOfMethod(signature.constData());
            if (index < 0) {
                throw ELayoutError("The layout " + layoutName.toStdString() + " binds " + event + " of " +
                                   component->objectName().toStdString() + " to " + signature.toStdString() +
                                   ", which " + metaObject()->className() + " lacks");
            }
            auto* binding = new TEventBinding(component, this, metaObject()->method(index));
            connect(component, signal, binding, SLOT(Fire()));
        }
    }
}

TEventBinding::TEventBinding(QObject* sender, QWidget* form, QMetaMethod handler)
    : QObject(form), sender_(sender), form_(form), handler_(std::move(handler))
{
}

void TEventBinding::Fire()
{
    // Errors must not cross Qt's signal machinery, so they are caught where the event arrives.
    try {
        handler_.invoke(form_, Qt::DirectConnection, Q_ARG(QObject*, sender_));
    } catch (...) {
        TApplication::Instance().HandleException(std::current_exception());
    }
}

} // namespace obst
