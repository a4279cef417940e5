#include "gui/account/browsermodule.h"

#include "account/enginecaches.h"
#include "account/logging.h"
#include "core/modules.h"
#include "gui/account/servicewindows.h"
#include "http/pool.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QOpenGLContext>
#include <QPluginLoader>
#include <QSurfaceFormat>

// Exported by Qt GUI without a public declaration; Qt WebEngine declares it the same way to make
// the share context it needs when it is linked into a program.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace zentrap::gui {
namespace {

struct ModuleState {
    // Never unloaded and never destroyed: the engine cannot be taken out of a process again, and
    // the windows it made may still be open while static destructors run.
    QPluginLoader* loader = nullptr;
    ServiceWindows* windows = nullptr;
    QString error;
    int loads = 0;
    // The libraries' load that preloadBrowserModule() started; done once they are in.
    std::shared_ptr<Job> preload;
    // Whether that load brought them into the process, written before the job is done.
    std::shared_ptr<bool> preloaded;
};

// Every symbol is resolved at load: a module that does not fit the program fails there, with a
// reason, instead of later in the middle of a window.
constexpr QLibrary::LoadHints kLoadHints = QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint;

ModuleState& module()
{
    static auto* state = new ModuleState;
    return *state;
}

QOpenGLContext* g_shareContext = nullptr;

void releaseShareContext()
{
    if (QOpenGLContext::globalShareContext() == g_shareContext)
        qt_gl_set_global_share_context(nullptr);
    delete g_shareContext;
    g_shareContext = nullptr;
}

QtMessageHandler g_passOn = nullptr;

// The toolkit warns that the share attribute comes after the application object. It comes before
// every context that reads it, which is all it is for; only that warning is held back.
void withoutLateAttributeWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("Attribute "))
        && message.contains(QLatin1String("must be set before QCoreApplication is created")))
        return;
    if (g_passOn)
        g_passOn(type, context, message);
}

void shareToolkitContexts()
{
    if (QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts))
        return;
    g_passOn = qInstallMessageHandler(withoutLateAttributeWarning);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(g_passOn);
}

} // namespace

void prepareBrowserEngineContext()
{
    account::keepShaderCachesOffTheDisk();
    if (!QOpenGLContext::globalShareContext()) {
        g_shareContext = new QOpenGLContext;
        g_shareContext->setFormat(QSurfaceFormat::defaultFormat());
        // The engine draws in software without one; it only needs the context to exist.
        if (!g_shareContext->create())
            qCDebug(account::lcAccount) << "no OpenGL share context could be made for the browser engine";
        qt_gl_set_global_share_context(g_shareContext);
        qAddPostRoutine(releaseShareContext);
    }
    shareToolkitContexts();
}

void preloadBrowserModule()
{
    ModuleState& state = module();
    if (state.windows || (state.preload && !state.preload->isDone()))
        return;
    const QString path = findModule(QLatin1String(kBrowserModule));
    if (path.isEmpty())
        return;
    // The engine checks for the share context as it loads, on whichever thread that is.
    prepareBrowserEngineContext();
    // Only the libraries: the module's objects are made on the window's thread, by
    // browserModuleWindows(), which also tells of a load that failed here.
    auto preloaded = std::make_shared<bool>(false);
    state.preloaded = preloaded;
    state.preload = http::runInPool([path, preloaded](const Job&) {
        QLibrary library(path);
        library.setLoadHints(kLoadHints);
        const bool wasLoaded = library.isLoaded();
        if (!library.load())
            qCDebug(account::lcAccount) << "preloading the browser module failed:" << library.errorString();
        *preloaded = !wasLoaded && library.isLoaded();
    });
}

ServiceWindows* browserModuleWindows()
{
    ModuleState& state = module();
    if (state.windows)
        return state.windows;
    // The rest of a load already under way; the windows still paint meanwhile.
    bool preloaded = false;
    if (state.preload) {
        waitFor(*state.preload, Deadline::never(), WhileWaiting::PaintOnly);
        preloaded = *state.preloaded;
        state.preload.reset();
        state.preloaded.reset();
    }

    const QString path = findModule(QLatin1String(kBrowserModule));
    if (path.isEmpty()) {
        state.error = QStringLiteral("no browser module at ") + moduleCandidates(QLatin1String(kBrowserModule)).join(QStringLiteral(" or "));
        qCDebug(account::lcAccount) << state.error;
        return nullptr;
    }

    prepareBrowserEngineContext();
    if (!state.loader) {
        state.loader = new QPluginLoader(path);
        state.loader->setLoadHints(kLoadHints);
    }
    const bool wasLoaded = state.loader->isLoaded();
    QObject* root = state.loader->instance();
    if (preloaded || (!wasLoaded && state.loader->isLoaded()))
        ++state.loads;
    if (!root) {
        state.error = state.loader->errorString();
        qCDebug(account::lcAccount) << "the browser module cannot be loaded:" << state.error;
        delete state.loader;
        state.loader = nullptr;
        return nullptr;
    }
    state.windows = qobject_cast<ServiceWindows*>(root);
    if (!state.windows) {
        state.error = path + QStringLiteral(" is not a browser module of this program (" ZENTRAP_SERVICE_WINDOWS_IID ")");
        qCDebug(account::lcAccount) << state.error;
        return nullptr;
    }
    state.error.clear();
    return state.windows;
}

bool browserModuleIsLoaded() { return module().windows != nullptr; }

int browserModuleLoads() { return module().loads; }

QString browserModuleError() { return module().error; }

} // namespace zentrap::gui
