// The menu screen the Game asks for when it changes screens on its own: hosting or joining
// began, an online match was left, or a match, replay or session ended (with a message for
// the player). The menu shows it on its next step; the App applies it before drawing.
#pragma once

#include <cstdint>
#include <string>

enum class MenuReturnTo : uint8_t { None, Title, Scores, Online, Hosting, Joining, Message };

struct MenuReturn {
    MenuReturnTo to = MenuReturnTo::None;  // None: nothing asked since the menu last took it
    std::string title;                     // Message: what happened, for the message page
    std::string text;
};
