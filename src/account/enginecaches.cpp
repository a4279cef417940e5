#include "account/enginecaches.h"

#include <QCoreApplication>

namespace zentrap::account {

void keepShaderCachesOffTheDisk()
{
    // Qt's cache of linked shader programs (~/.cache/qtshadercache-…), looked at per context
    // group when its first program links.
    QCoreApplication::setAttribute(Qt::AA_DisableShaderDiskCache);
    // Mesa's (~/.cache/mesa_shader_cache), read when the driver starts with the first context.
    qputenv("MESA_SHADER_CACHE_DISABLE", "true");
}

} // namespace zentrap::account
