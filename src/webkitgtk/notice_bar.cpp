#include "webkitgtk/notice_bar.hpp"

#include "desktop/callback_guard.hpp"

namespace velmo::webkitgtk {
namespace {

constexpr gint BUTTON_RESPONSE = 1;

// Alt and the label's first letter press the button wherever the focus is, as a stuck page
// cannot take keys; the label's own underscores stay as they are.
std::string mnemonic_label(std::string_view label) {
    std::string marked = "_";
    for (const char c : label) {
        if (c == '_') marked += '_';
        marked += c;
    }
    return marked;
}

}  // namespace

NoticeBar::NoticeBar(std::function<void(std::string_view item)> chosen)
    : chosen_(std::move(chosen)), bar_(gtk_info_bar_new()), label_(gtk_label_new(nullptr)) {
    gtk_widget_set_name(bar_, "notice-bar");
    gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), GTK_MESSAGE_WARNING);
    gtk_widget_set_halign(bar_, GTK_ALIGN_FILL);
    gtk_widget_set_valign(bar_, GTK_ALIGN_START);
    gtk_label_set_line_wrap(GTK_LABEL(label_), TRUE);
    gtk_label_set_xalign(GTK_LABEL(label_), 0);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), label_);
    gtk_widget_show(label_);
    button_ = gtk_info_bar_add_button(GTK_INFO_BAR(bar_), "", BUTTON_RESPONSE);
    gtk_button_set_use_underline(GTK_BUTTON(button_), TRUE);
    // The page keeps the focus; the button is reached with Tab, or with Alt and its mnemonic.
    gtk_widget_set_focus_on_click(button_, FALSE);
    g_signal_connect(bar_, "response", G_CALLBACK(on_response), this);
    gtk_widget_set_no_show_all(bar_, TRUE);
}

void NoticeBar::show(const ViewNotice& notice) {
    item_ = notice.item;
    gtk_label_set_text(GTK_LABEL(label_), notice.text.c_str());
    gtk_button_set_label(GTK_BUTTON(button_), mnemonic_label(notice.button_label).c_str());
    AtkObject* accessible = gtk_widget_get_accessible(bar_);
    if (accessible != nullptr) atk_object_set_name(accessible, notice.text.c_str());
    gtk_widget_show(bar_);
}

void NoticeBar::hide() {
    item_.clear();
    gtk_widget_hide(bar_);
}

void NoticeBar::on_response(GtkInfoBar*, gint response, gpointer data) {
    auto* self = static_cast<NoticeBar*>(data);
    if (response != BUTTON_RESPONSE || self->item_.empty()) return;
    const std::string item = self->item_;
    desktop::guard_callback([&] { self->chosen_(item); });
}

}  // namespace velmo::webkitgtk
