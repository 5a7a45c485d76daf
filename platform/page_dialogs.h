// The page's alert, confirm and prompt dialogs, shown as the program's own:
// titled with the program's name, with Spanish buttons, modal to the window
// whose page asked. The webview's built-in dialogs would name the page's
// address and speak English.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace niral::platform {

inline constexpr const char* kPageDialogTitle = "NIRAL";
inline constexpr const char* kPageDialogCancel = "Cancelar";
inline constexpr const char* kPageDialogAccept = "Aceptar";

// Shows every dialog the page of `webview` asks for over `window`.
void show_page_dialogs(WebKitWebView* webview, GtkWindow* window);

}  // namespace niral::platform
