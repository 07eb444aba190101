#include "Components.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>

#include <limits>

namespace obst {

TPanel::TPanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
}

TButton::TButton(QWidget* parent) : QPushButton(parent)
{
    setAutoDefault(false);
    setDefault(false);
}

void TButton::keyPressEvent(QKeyEvent* event)
{
    // Outside dialogs a push button ignores Enter; this one takes it like Space. The keypad's
    // Enter carries the keypad modifier.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

TLabeledEdit::TLabeledEdit(QWidget* parent) : QLineEdit(parent)
{
    // Without a parent yet, the label waits inside the field, hidden, rather than become a window.
    editLabel_ = new QLabel(parent != nullptr ? parent : this);
    setMaxLength(std::numeric_limits<int>::max());
    editLabel_->setTextFormat(Qt::PlainText);
    editLabel_->setBuddy(this);
    editLabel_->setVisible(parent != nullptr);
}

TLabeledEdit::~TLabeledEdit()
{
    delete editLabel_;
}

QString TLabeledEdit::EditLabelCaption() const
{
    return editLabel_->text();
}

void TLabeledEdit::SetEditLabelCaption(const QString& caption)
{
    editLabel_->setText(caption);
    editLabel_->adjustSize();
    PlaceLabel();
}

bool TLabeledEdit::event(QEvent* event)
{
    // The label is a sibling: it follows the field into another parent and shows with it.
    switch (editLabel_ != nullptr ? event->type() : QEvent::None) {
    case QEvent::ParentChange: {
        QWidget* parent = parentWidget();
        editLabel_->setParent(parent != nullptr ? parent : this);
        PlaceLabel();
        editLabel_->setVisible(parent != nullptr && isVisibleTo(parent));
        break;
    }
    case QEvent::ShowToParent:
        editLabel_->setVisible(parentWidget() != nullptr);
        break;
    case QEvent::HideToParent:
        editLabel_->hide();
        break;
    default:
        break;
    }
    return QLineEdit::event(event);
}

void TLabeledEdit::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    if (editLabel_ != nullptr) {
        PlaceLabel();
    }
}

void TLabeledEdit::PlaceLabel()
{
    editLabel_->move(x(), y() - editLabel_->height() - LabelSpacing);
}

} // namespace obst
