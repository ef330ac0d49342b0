#pragma once

// The bar over a window's page that carries a view's notice: its text and one button.

#include <functional>
#include <string>
#include <string_view>

#include <gtk/gtk.h>

#include "shell/shell.hpp"

namespace velmo::webkitgtk {

class NoticeBar {
public:
    // chosen gets the notice's item when its button is pressed.
    explicit NoticeBar(std::function<void(std::string_view item)> chosen);
    NoticeBar(const NoticeBar&) = delete;
    NoticeBar& operator=(const NoticeBar&) = delete;

    // Owned by the container it is put in.
    GtkWidget* widget() const { return bar_; }
    void show(const ViewNotice& notice);
    void hide();

private:
    static void on_response(GtkInfoBar* bar, gint response, gpointer data);

    std::function<void(std::string_view)> chosen_;
    std::string item_;
    GtkWidget* bar_;
    GtkWidget* label_;
    GtkWidget* button_;
};

}  // namespace velmo::webkitgtk
