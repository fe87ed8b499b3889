/*
 * Hands a folder request from any thread to the GTK main loop. pick_folder puts the reply in a
 * heap PickRequest and queues show_chooser. show_chooser opens a modal native folder chooser over
 * the active window. Its response handler answers with chosen, failed or cancelled, then releases
 * the chooser. Ownership of the request passes from pick_folder to show_chooser and then to the
 * response handler, which frees it.
 */
#include "gtk_folder_picker.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <memory>

namespace tavo::desktop {

namespace {

struct PickRequest {
  vault::PickerReply reply;
};

gboolean show_chooser(gpointer data) {
  // Takes ownership of the request that pick_folder queued, so it is freed here unless it is
  // handed on to the chooser.
  std::unique_ptr<PickRequest> request(static_cast<PickRequest*>(data));
  GtkWindow* parent = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  // The last active toplevel found becomes the parent; if no window is active, the chooser opens
  // without a parent.
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    if (gtk_window_is_active(GTK_WINDOW(item->data))) parent = GTK_WINDOW(item->data);
  }
  g_list_free(toplevels);
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      nullptr, parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  // The chooser and the reply live until the chooser answers.
  auto* pending = request.release();
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response,
                                                       gpointer user_data) {
                     // Takes the request back, so the reply is destroyed when the handler returns,
                     // whatever the response was.
                     std::unique_ptr<PickRequest> owned(static_cast<PickRequest*>(user_data));
                     if (response == GTK_RESPONSE_ACCEPT) {
                       GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
                       // g_file_get_path gives no path for a folder that isn't local, and that
                       // case answers failed instead of chosen.
                       char* path = file != nullptr ? g_file_get_path(file) : nullptr;
                       if (path != nullptr) {
                         owned->reply.chosen(path);
                       } else {
                         owned->reply.failed("the chosen folder has no local path");
                       }
                       g_free(path);
                       if (file != nullptr) g_object_unref(file);
                     } else {
                       owned->reply.cancelled();
                     }
                     // Drops the reference taken by gtk_file_chooser_native_new, which ends the
                     // chooser's life after it has answered.
                     g_object_unref(dialog);
                   }),
                   pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  // Removing the source makes the invocation run only once.
  return G_SOURCE_REMOVE;
}

}  // namespace

void GtkFolderPicker::pick_folder(vault::PickerReply reply) {
  // GTK belongs to the main thread; the command runs on a background task.
  g_main_context_invoke(nullptr, show_chooser, new PickRequest{std::move(reply)});
}

}  // namespace tavo::desktop
