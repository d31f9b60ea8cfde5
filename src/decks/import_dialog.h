// The import dialog of the deck list: made once and kept for the life of the screen, emptied
// at each opening. Its "Import" button does not close it: the screen closes it once an import
// succeeded, and otherwise shows why in the dialog's own status line.
#pragma once

#include <QDialog>
#include <QMargins>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kestrune {

class ImportDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImportDialog(QWidget* parent);

    // Empties the text and the status line and shows the dialog centred over its parent.
    void open_empty();
    QString text() const;
    void set_text(const QString& text);
    void set_status(const QString& text);
    QString status() const;
    QPushButton* import_button() const { return import_; }

signals:
    void import_pressed();

private:
    QMargins frame_margins() const;

    QPlainTextEdit* edit_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* import_ = nullptr;
};

} // namespace kestrune
