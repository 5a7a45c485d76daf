#include "platform/page_dialogs.h"

#include <memory>

namespace niral::platform {
namespace {

// One dialog on screen: the page waits for its answer until the dialog
// goes, whether the user answered it or its window went away.
struct OpenDialog {
  WebKitScriptDialog* request;  // a reference held while the dialog is up
  GtkWidget* entry;             // the prompt's text field; null otherwise
  bool accepted = false;
};

void on_response(GtkDialog* dialog, int response, gpointer data) {
  auto& open = *static_cast<OpenDialog*>(data);
  open.accepted = response == GTK_RESPONSE_OK;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Cancel, Escape and closing the dialog all answer "no": a cancelled confirm
// is false and a cancelled prompt gives null, so the page sends nothing.
void on_destroy(GtkWidget*, gpointer data) {
  const std::unique_ptr<OpenDialog> open(static_cast<OpenDialog*>(data));
  switch (webkit_script_dialog_get_dialog_type(open->request)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(open->request, open->accepted);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      if (open->accepted) {
        webkit_script_dialog_prompt_set_text(open->request,
                                             gtk_entry_get_text(GTK_ENTRY(open->entry)));
      }
      break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      break;
  }
  webkit_script_dialog_close(open->request);
  webkit_script_dialog_unref(open->request);
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* request, gpointer data) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(request);
  const bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
  GtkWidget* dialog = gtk_message_dialog_new(
      GTK_WINDOW(data),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
      webkit_script_dialog_get_message(request));
  gtk_window_set_title(GTK_WINDOW(dialog), kPageDialogTitle);
  if (!alert) gtk_dialog_add_button(GTK_DIALOG(dialog), kPageDialogCancel, GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), kPageDialogAccept, GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

  auto open = std::make_unique<OpenDialog>(OpenDialog{request, nullptr});
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    open->entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(open->entry),
                       webkit_script_dialog_prompt_get_default_text(request));
    gtk_entry_set_activates_default(GTK_ENTRY(open->entry), TRUE);
    gtk_container_add(
        GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))),
        open->entry);
  }
  // Return answers yes, as in the page's own dialogs: the prompt's text
  // field, or else "Aceptar", starts with the focus.
  gtk_widget_grab_focus(open->entry != nullptr ? open->entry
                                               : gtk_dialog_get_widget_for_response(
                                                     GTK_DIALOG(dialog), GTK_RESPONSE_OK));
  webkit_script_dialog_ref(request);
  OpenDialog* held = open.release();
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), held);
  g_signal_connect(dialog, "destroy", G_CALLBACK(on_destroy), held);
  gtk_widget_show_all(dialog);
  return TRUE;
}

}  // namespace

void show_page_dialogs(WebKitWebView* webview, GtkWindow* window) {
  g_signal_connect(webview, "script-dialog", G_CALLBACK(on_script_dialog), window);
}

}  // namespace niral::platform
