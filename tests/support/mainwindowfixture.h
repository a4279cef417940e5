#pragma once
// The main window as the GUI tests meet it, for a test class to derive from: made after a
// recording desktop (which stands in for the system's dialogs, clipboard and page opening) and
// destroyed before it, fresh for every test function; its controls found by object name.

#include "recordingdesktop.h"

#include "gui/shell/mainwindow.h"

#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <memory>

namespace zentrap::test {

class MainWindowFixture {
protected:
    // From the test's init() and cleanup().
    void setUpMainWindow();
    void tearDownMainWindow();

    template <typename Control>
    Control* control(const char* objectName) const
    {
        return window->findChild<Control*>(QString::fromUtf8(objectName));
    }
    QPushButton* button(const char* objectName) const { return control<QPushButton>(objectName); }
    QLineEdit* box(const char* objectName) const { return control<QLineEdit>(objectName); }

    std::unique_ptr<RecordingDesktop> desktop;
    std::unique_ptr<gui::MainWindow> window;
};

} // namespace zentrap::test
