// TMacAddress: a MAC address entry of six two-digit hexadecimal fields with painted dashes.
#pragma once

#include "core/config/error_message.h"
#include "core/config/mac_text.h"

#include <QFrame>
#include <QString>

#include <array>
#include <optional>
#include <string>

class QLineEdit;

namespace qx::app {

class TMacAddress : public QFrame {
    Q_OBJECT

public:
    static constexpr int kFirstFieldId = 1001; // child identifiers 1001..1006, as object names

    explicit TMacAddress(QWidget* parent = nullptr);

    // "00-80-C8-00-02-01"; lower-case digits only for a lower-case control.
    QString text() const { return QString::fromStdString(text_); }
    // Checks the text (at most its first 17 characters) and writes each complete pair to its
    // field. A text that is not a MAC string changes nothing and its error is returned for the
    // caller to show: " <text> is not a valid MAC string."
    std::optional<ErrorMessage> setText(const QString& text);

    CharCase charCase() const { return charCase_; }
    void setCharCase(CharCase charCase);

    MacOctets octets() const { return octets_; }
    QLineEdit* field(int index) const { return fields_[index]; }

    QSize sizeHint() const override { return {182, 21}; }

signals:
    // A field's text changed (typed or set); index 0..5.
    void changed(int fieldIndex);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int dashWidth() const;
    int fieldWidth() const;
    void placeFields();
    void leave(bool forward);
    void fieldChanged(int index);
    // Sets a field as the program does: only exactly two hexadecimal digits are taken.
    void setFieldText(int index, const QString& pair);
    // A whole address pasted into any field fills all six; false when the text is not one.
    bool pasteAddress(const QString& text);
    void fieldEdited(int index);

    std::array<QLineEdit*, 6> fields_{};
    MacOctets octets_{};
    std::string text_ = "00-00-00-00-00-00";
    CharCase charCase_ = CharCase::Normal;
};

} // namespace qx::app
