// The scheme the embedded interface is served on: a WebKit URI-scheme handler answering
// from the asset table, registered secure and CORS-enabled, with the page policy on HTML.
#pragma once

#include <webkit2/webkit2.h>

#include "app/app_context.h"

namespace tavo::desktop {

// The context must outlive the web context (it does: both live until the process ends).
void register_asset_scheme(WebKitWebContext* web_context, const AppContext& context);

}  // namespace tavo::desktop
