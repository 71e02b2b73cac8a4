#include "ui/resources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE declares a function of the global namespace, so it is called from here.
static void InitResourcesOnce() { Q_INIT_RESOURCE(resources); }

namespace vantrel {
void InitUiResources() { InitResourcesOnce(); }
}  // namespace vantrel
