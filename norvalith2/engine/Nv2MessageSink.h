// Where the engine's warnings go. The engine shows nothing itself: a window
// hands in a sink that shows the text under the title in a message box with
// the exclamation icon (the same arguments as NvMessageBox); tests collect
// them. An empty sink drops them.
#pragma once

#include <functional>
#include <string>

namespace nv2 {

using MessageSink = std::function<void(const std::string& text, const std::string& title)>;

inline void Tell(const MessageSink& sink, const std::string& text, const std::string& title)
{
    if (sink) sink(text, title);
}

}  // namespace nv2
