#include "Application.h"

#include "ErrorText.h"
#include "Errors.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

#include <vector>

namespace obst {

namespace {

// The text as a box shows it: a run of characters without a space, such as a long field text,
// may break after any character, so that it wraps within the box instead of widening it past
// the screen. The break opportunities are zero-width spaces: the text reads the same.
QString WrappableAnywhere(const QString& text)
{
    constexpr qsizetype LongestUnbrokenRun = 30;
    QString shown;
    qsizetype run = 0;
    for (const QChar character : text) {
        shown += character;
        run = character.isSpace() ? 0 : run + 1;
        if (run >= LongestUnbrokenRun) {
            shown += QChar(0x200B);
        }
    }
    return shown;
}

} // namespace

void UseOffscreenPlatformByDefault()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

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
        const std::string text = ErrorDisplayText(MessageOf(exception));
        message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    } catch (...) {
        message = QStringLiteral("An error of an unknown kind occurred.");
    }

    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
    }
    // A widget's handler may delete other widgets (a chart ending its drag deletes the rubber
    // band), so each is reached only while it still exists.
    const QWidgetList widgets = QApplication::allWidgets();
    std::vector<QPointer<QWidget>> watched(widgets.begin(), widgets.end());
    for (const QPointer<QWidget>& widget : watched) {
        if (widget) {
            QEvent cancel(CancelModeEvent);
            QCoreApplication::sendEvent(widget, &cancel);
        }
    }
    const QPointer<QWidget> activeWindow = QApplication::activeWindow();
    const QPointer<QWidget> focus = QApplication::focusWidget();

    QMessageBox box(QMessageBox::Critical, title_, WrappableAnywhere(message), QMessageBox::Ok);
    box.exec();

    if (activeWindow) {
        activeWindow->activateWindow();
    }
    if (focus) {
        focus->setFocus();
    }
}

} // namespace obst
