/*
 * Checks which settings programs are picked for a session's desktop names and a privacy pane. Each
 * result, a launch or a failure, is flattened by described() into lines of text, so one table can
 * hold both outcomes and compare them whole. The order of the programs therefore counts as much as
 * their names and arguments.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "desktop/settings_programs.hpp"

namespace velmo::desktop {
namespace {

using ::testing::ElementsAre;

// One line per program: "<desktop entry> <arguments…>", or the failure text.
std::vector<std::string> described(const Result<SettingsLaunch>& launch) {
    // A failure gives this one line alone, so a row expecting it cannot match a launch.
    if (!launch) return {"fails: " + launch.error()};
    std::vector<std::string> lines;
    for (const auto& program : launch.value().programs) {
        std::string line = program.desktop_entry;
        for (const auto& argument : program.arguments) line += " " + argument;
        lines.push_back(line);
    }
    // Added even when there are no programs, so the last line of a launch is the text for the case
    // that none is installed.
    lines.push_back("missing: " + launch.value().missing);
    return lines;
}

// The prefix is the one described() adds, since these are compared with its finished lines.
constexpr std::string_view GNOME_MISSING = "missing: GNOME Settings (gnome-control-center) is not installed";
constexpr std::string_view KDE_MISSING = "missing: KDE System Settings (systemsettings) is not installed";

struct Case {
    std::string_view desktops;
    PrivacyPane pane;
    std::vector<std::string> want;
};

TEST(PrivacySettingsTest, EachDesktopOpensItsOwnSettingsOnThePane) {
    // A string_view does not convert to std::string by itself, so the copies let the rows below
    // list these texts among their strings.
    const std::string gnome_missing(GNOME_MISSING), kde_missing(KDE_MISSING);
    // In "X-Custom:KDE:GNOME" the first name is unknown and passed over, KDE decides, and GNOME is
    // not reached. Case does not matter: "gnome" gives the same lines as "GNOME".
    const Case cases[] = {
        {"GNOME", PrivacyPane::camera,
         {"org.gnome.Settings.desktop camera", "gnome-control-center.desktop privacy", gnome_missing}},
        {"GNOME", PrivacyPane::microphone,
         {"org.gnome.Settings.desktop microphone", "gnome-control-center.desktop privacy", gnome_missing}},
        {"GNOME", PrivacyPane::screen,
         {"org.gnome.Settings.desktop sharing", "gnome-control-center.desktop sharing", gnome_missing}},
        // Distributions put their own name first; the first known name decides.
        {"ubuntu:GNOME", PrivacyPane::camera,
         {"org.gnome.Settings.desktop camera", "gnome-control-center.desktop privacy", gnome_missing}},
        {"gnome", PrivacyPane::camera,
         {"org.gnome.Settings.desktop camera", "gnome-control-center.desktop privacy", gnome_missing}},
        {"KDE", PrivacyPane::microphone,
         {"systemsettings.desktop kcm_pulseaudio", "kdesystemsettings.desktop kcm_pulseaudio", kde_missing}},
        {"X-Custom:KDE:GNOME", PrivacyPane::microphone,
         {"systemsettings.desktop kcm_pulseaudio", "kdesystemsettings.desktop kcm_pulseaudio", kde_missing}},
        {"KDE", PrivacyPane::camera, {"fails: KDE System Settings has no camera settings"}},
        {"KDE", PrivacyPane::screen, {"fails: KDE System Settings has no screen-sharing settings"}},
        {"XFCE", PrivacyPane::camera,
         {"fails: Cannot open the privacy settings of this desktop (XFCE): only GNOME Settings and KDE System "
          "Settings are supported"}},
        // Names are whole: a desktop whose name merely contains a known one is not that one.
        {"GNOME-Flashback-Like:X", PrivacyPane::camera,
         {"fails: Cannot open the privacy settings of this desktop (GNOME-Flashback-Like:X): only GNOME Settings "
          "and KDE System Settings are supported"}},
        {"", PrivacyPane::camera,
         {"fails: Cannot open the privacy settings: the session does not name its desktop (XDG_CURRENT_DESKTOP is "
          "not set)"}},
    };
    for (const auto& c : cases) {
        // Only the desktops are printed on a mismatch; rows that share them differ by pane, which
        // shows only in the lines compared.
        EXPECT_EQ(described(privacy_settings_launch(c.desktops, c.pane)), c.want) << c.desktops;
    }
}

TEST(PrivacySettingsTest, AnUnreadableDesktopNameStillGivesAReadableText) {
    const auto launch = privacy_settings_launch("\xff\xfe", PrivacyPane::camera);
    ASSERT_FALSE(launch);
    // Neither byte can occur in UTF-8, so each becomes its own U+FFFD, written EF BF BD: two bytes
    // in, two replacement characters between the parentheses.
    EXPECT_THAT(described(launch), ElementsAre(::testing::HasSubstr("(\xEF\xBF\xBD\xEF\xBF\xBD)")));
}

}  // namespace
}  // namespace velmo::desktop
