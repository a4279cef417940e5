#pragma once
// The cloud-play (VOD) window: the service's cloud-play page in an embedded browser, and the
// menu command "点我播放" → "播放", which puts the address on the clipboard into the page's play
// field and clicks the page's play link.

#include <QMainWindow>
#include <QUrl>

class QAction;
class QMenu;

namespace zentrap::account {
class PageAutomation;
}

namespace zentrap::gui {

class BrowserControl;

class VodWindow : public QMainWindow {
    Q_OBJECT
public:
    // `automation` is the process-wide page automation (it outlives the window); `cloudPlayHost`
    // is the service's scheme and host. The window deletes itself once closed.
    VodWindow(account::PageAutomation* automation, const QString& cloudPlayHost, QWidget* parent = nullptr);
    ~VodWindow() override;

    // "迅雷云点播", 31 blanks, "Corvel工作室".
    static QString caption();

    BrowserControl* browser; // 超文本浏览框1: the cloud-play page
    QMenu* playMenu;         // 点我播放: the menu of the bar
    QAction* playAction; // "播放"

public slots:
    void playAddress();
    void fitBrowserToWindow();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    account::PageAutomation* m_automation;
    int m_playing = 0;
    bool m_closedWhilePlaying = false;
};

} // namespace zentrap::gui
