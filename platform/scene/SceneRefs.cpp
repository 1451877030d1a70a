/*
 * Keeps the current reference hook of each thread, splits reference texts and reads method
 * bindings. A Scope installs a hook for its lifetime, and the codecs that run on that thread
 * meanwhile ask it to resolve targets and check methods.
 */
#include "platform/scene/SceneRefs.h"

namespace Platform {
namespace {
thread_local SceneRefHook* currentHook = nullptr;
}

SceneRefHook* SceneRefHook::Current() {
    return currentHook;
}
// Remembers the hook it replaces, so scopes nest; they must end in reverse order, on the thread
// that made them.
SceneRefHook::Scope::Scope(SceneRefHook* hook) : _previous(currentHook) {
    currentHook = hook;
}
SceneRefHook::Scope::~Scope() {
    currentHook = _previous;
}

bool ParseReference(const std::string& text, std::string& id, std::string& type) {
    if (text.size() < 2 || text[0] != '#') return false;
    size_t slash = text.find('/');
    // For "#hub/Spinner" the slash is at 4, so the id is the 3 characters "hub" and the type is
    // "Spinner". "#hub" leaves the type empty; "#/Spinner", "#hub/" and "#a/b/c" are refused,
    // though the outputs are already overwritten by then.
    id = text.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    type = slash == std::string::npos ? std::string() : text.substr(slash + 1);
    if (id.empty()) return false;
    if (slash != std::string::npos && (type.empty() || type.find('/') != std::string::npos)) return false;
    return true;
}

}  // namespace Platform

void Platform::Json::JsonCodec<Platform::MethodBinding>::Read(const nlohmann::json& in, MethodBinding& value,
                                                              ReadContext& context) {
    if (!in.is_object()) return context.TypeError("an object", in);
    for (const auto& item : in.items()) {
        if (item.key() == "target" || item.key() == "method") continue;
        auto scope = context.Key(item.key());
        context.Error("unknown key");
    }
    auto target = in.find("target");
    auto method = in.find("method");
    {
        auto scope = context.Key("method");
        if (method == in.end())
            context.Error("missing");
        else
            JsonCodec<std::string>::Read(*method, value.method, context);
    }
    auto scope = context.Key("target");
    if (target == in.end()) return context.Error("missing");
    // The error count before and after tells whether reading the target failed. The method is
    // checked only when both parts are strings and the target added no error, so one mistake is
    // not reported twice.
    size_t before = context.Report().errors.size();
    JsonCodec<Ref<Component>>::Read(*target, value.target, context);
    if (context.Report().errors.size() != before || !target->is_string() || method == in.end() ||
        !method->is_string())
        return;
    if (SceneRefHook* hook = SceneRefHook::Current())
        hook->CheckMethod(target->get_ref<const std::string&>(), value.method, context);
}
