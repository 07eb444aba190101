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
    // Outside dialogs a push button ignores Enter; this one takes it like Space.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

TLabeledEdit::TLabeledEdit(QWidget* parent) : QLineEdit(parent), editLabel_(new QLabel(parent))
{
    setMaxLength(std::numeric_limits<int>::max());
    editLabel_->setTextFormat(Qt::PlainText);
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
    switch (event->type()) {
    case QEvent::ParentChange:
        editLabel_->setParent(parentWidget());
        PlaceLabel();
        editLabel_->setVisible(isVisibleTo(parentWidget()));
        break;
    case QEvent::ShowToParent:
        editLabel_->show();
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
    PlaceLabel();
}

void TLabeledEdit::PlaceLabel()
{
    editLabel_->move(x(), y() - editLabel_->height() - LabelSpacing);
}

} // namespace obst
