#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace obst {

// A container with a raised bevel one pixel wide, in the button-face colour.
class TPanel : public QFrame {
    Q_OBJECT

public:
    explicit TPanel(QWidget* parent = nullptr);
};

// A push button that Enter (the main one or the keypad's) and Space press only while it holds
// the focus: it is never a window's default button.
class TButton : public QPushButton {
    Q_OBJECT

public:
    explicit TButton(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A single-line field with its label above it, flush with its left edge, LabelSpacing pixels
// between them. Any text is accepted while typing: no length limit, no filter. The label lies
// outside the field, so it is the field's sibling, and it goes with the field; it is the
// field's buddy, which gives the field its accessible name and the relation "labelled by".
class TLabeledEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString EditLabelCaption READ EditLabelCaption WRITE SetEditLabelCaption)

public:
    static constexpr int LabelSpacing = 3;

    explicit TLabeledEdit(QWidget* parent = nullptr);
    ~TLabeledEdit() override;

    QString EditLabelCaption() const;
    void SetEditLabelCaption(const QString& caption);
    QLabel* EditLabel() const { return editLabel_; }

protected:
    bool event(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void PlaceLabel();

    // Deleted with the field, or before it by the parent they share.
    QPointer<QLabel> editLabel_;
};

} // namespace obst
