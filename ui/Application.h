#pragma once

#include <QApplication>
#include <QEvent>
#include <QString>

#include <exception>
#include <memory>
#include <vector>

namespace obst {

// Qt's offscreen platform, unless the environment or the command line chooses another: for the
// programs and tests that draw without a display. Call before creating the application object.
void UseOffscreenPlatformByDefault();

// Sent to every widget before the error display shows its box: a widget ends any drag or press
// in progress, as if the mouse had been released outside it, since the box takes the mouse.
inline const QEvent::Type CancelModeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The application object: runs the message loop, owns the forms and shows every error that
// leaves an event handler in a message box under the application's title.
class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    static TApplication& Instance();

    // The executable's file name without its folder, cut before its first ".", its first
    // character as it is and the rest in lower case: "CALC.V2.EXE" gives "Calc".
    static QString TitleFromExecutable(const QString& executablePath);
    const QString& Title() const { return title_; }

    // Creates a form of the class, owned by the application, and returns it; the first form
    // created is the main form, which Run shows and whose closing ends the loop.
    template <class Form>
    Form& CreateForm()
    {
        auto form = std::make_unique<Form>();
        Form& created = *form;
        forms_.push_back(std::move(form));
        return created;
    }

    // Shows the main form and runs the message loop until it closes; returns the exit code.
    int Run();

    // The default error display: ends any drag or press in progress, shows the error's whole
    // message (with a full stop where its last character sorts above one) in a modal box with
    // the error icon and an OK button, wrapped to stay within the screen, then gives the focus
    // back to where it was.
    void HandleException(const std::exception_ptr& error);

private:
    QString title_;
    std::vector<std::unique_ptr<QWidget>> forms_;
};

} // namespace obst
