#include "mainwindowfixture.h"

namespace zentrap::test {

void MainWindowFixture::setUpMainWindow()
{
    desktop = std::make_unique<RecordingDesktop>();
    window = std::make_unique<gui::MainWindow>();
}

void MainWindowFixture::tearDownMainWindow()
{
    window.reset();
    desktop.reset();
}

} // namespace zentrap::test
