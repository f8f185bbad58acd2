// The information window: the product picture and the media state of both ports.
#pragma once

#include <QWidget>

class QLabel;
class QMdiArea;
class QMdiSubWindow;

class MediaCircle;

class TTorvoQoSInfoForm : public QWidget {
    Q_OBJECT
public:
    // Creates the window as a visible child of area at its own place.
    explicit TTorvoQoSInfoForm(QMdiArea* area, QWidget* parent = nullptr);

    // Shows the stored media code of port: 1 the Port A items, any other value Port B's.
    void ShowPortMedia(int port);

    QString mediaText(int port) const;
    QColor mediaColor(int port) const;
    QMdiSubWindow* subWindow() const { return sub_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* lblPAMedia;
    QLabel* lblPBMedia;
    MediaCircle* spPAMedia;
    MediaCircle* spPBMedia;
    QMdiSubWindow* sub_;
};
