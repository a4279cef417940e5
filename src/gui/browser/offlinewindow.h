#pragma once
// The offline-task window: the service's offline-download pages in an embedded browser,
// starting with their login page.

#include <QWidget>

namespace zentrap::gui {

class BrowserControl;

class OfflineWindow : public QWidget {
    Q_OBJECT
public:
    // `offlineHost` is the offline-download service's scheme and host. The window deletes
    // itself once closed.
    explicit OfflineWindow(const QString& offlineHost, QWidget* parent = nullptr);
    ~OfflineWindow() override;

    BrowserControl* browser; // 超文本浏览框1: the offline-task page

public slots:
    void openOfflineLogin();
    void fitBrowserToWindow();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_offlineHost;
};

} // namespace zentrap::gui
