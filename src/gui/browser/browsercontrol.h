#pragma once
// The web browser control of the service windows: a view of a page in the program's browser
// session (private profile, cookies shared with the HTTP layer). Its initial address is loaded
// when the control is first shown, unless it was told to go elsewhere before.

#include <QUrl>
#include <QWebEngineView>

namespace zentrap::gui {

class BrowserControl : public QWebEngineView {
    Q_OBJECT
public:
    // Starts the browser session (and the engine) if it is not running yet.
    explicit BrowserControl(QWidget* parent = nullptr);
    ~BrowserControl() override;

    void setInitialAddress(const QUrl& address);
    QUrl initialAddress() const { return m_initialAddress; }
    void navigate(const QUrl& address);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QUrl m_initialAddress;
    bool m_navigated = false;
};

} // namespace zentrap::gui
