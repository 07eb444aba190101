#include "Application.h"

#include "ErrorText.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

namespace obst {

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), title_(TitleFromExecutable(QCoreApplication::applicationFilePath()))
{
}

TApplication::~TApplication() = default;

TApplication& TApplication::Instance()
{
    return *static_cast<TApplication*>(QCoreApplication::instance());
}

QString TApplication::TitleFromExecutable(const QString& executablePath)
{
    const QString name = QFileInfo(executablePath).fileName().section(QLatin1Char('.'), 0, 0);
    return name.left(1) + name.mid(1).toLower();
}

int TApplication::Run()
{
    if (!forms_.empty()) {
        forms_.front()->show();
    }
    return exec();
}

void TApplication::HandleException(const std::exception_ptr& error)
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        message = QString::fromStdString(ErrorDisplayText(exception.what()));
    } catch (...) {
        message = QStringLiteral("An error of an unknown kind occurred.");
    }

    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
    }
    const QPointer<QWidget> activeWindow = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();

    QMessageBox box(QMessageBox::Critical, title_, message, QMessageBox::Ok);
    box.exec();

    if (activeWindow) {
        activeWindow->activateWindow();
    }
    if (focus) {
        focus->setFocus();
    }
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        return true;
    }
}

} // namespace obst
