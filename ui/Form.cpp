#include "Form.h"

#include "Application.h"
#include "ComponentClasses.h"

#include <QAbstractButton>
#include <QFile>
#include <QMetaMethod>
#include <QUiLoader>

namespace obst {

namespace {

// Creates the layout's components of the registered classes, and the form itself as its top
// widget; Qt's own classes the loader knows.
class TFormLoader : public QUiLoader {
public:
    explicit TFormLoader(QWidget* form) : form_(form) {}

    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        QWidget* widget = nullptr;
        if (parent == nullptr && className == LayoutClassName(*form_->metaObject())) {
            widget = form_;
        } else if (const auto factory = ComponentClasses().constFind(className); factory != ComponentClasses().constEnd()) {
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
        connect(component, &QAbstractButton::clicked, this, [this, handler, component] { Fire(this, handler, component); });
    }
}

} // namespace obst
