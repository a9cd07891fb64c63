/*
 * Reads a mixer description from JSON into a flat MixerDef and refuses whatever breaks its rules.
 * ReadGroup walks the group tree and appends each group to the list; ReadParameters has to run
 * after it, because targets name groups and effects that are looked up in that list and stored as
 * indices. ParseMixerDef finally writes the parameters' values into their targets. Nested Scope
 * objects track the place in the document while the checks run.
 */
#include "platform/audio/MixerDef.h"

#include <cmath>

#include "platform/core/Assets.h"

namespace bw {
namespace {

// Groups and parameters are counted over the whole file, effects per group. Depth counts the root
// as level 1, so 16 allows 15 levels below it.
constexpr int MaxGroups = 64;
constexpr int MaxDepth = 16;
constexpr int MaxEffects = 8;
constexpr int MaxParameters = 64;

// Refusing unknown keys makes a misspelt "gian" an error instead of a group that quietly keeps its
// default gain. j must already be known to be an object, since only objects have keys to walk.
void CheckKeys(const Json& j, std::initializer_list<const char*> allowed, LoadContext& ctx) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* a : allowed) known = known || it.key() == a;
        if (!known) {
            LoadContext::Scope s(ctx, it.key());
            ctx.Fail(ErrorCode::UnknownField, "unknown key \"" + it.key() + "\"");
        }
    }
}

// The key must be present: callers test contains first, because [] on a const Json does not add a
// missing key.
float ReadNumber(const Json& j, const char* key, float lo, float hi, LoadContext& ctx) {
    LoadContext::Scope s(ctx, key);
    ctx.ExpectNumber(j[key]);
    double v = j[key].get<double>();
    // Tested as a double, before narrowing, so that a value just past a limit cannot round onto it
    // and pass. NaN needs the isfinite test, as it would fail neither comparison.
    if (!std::isfinite(v) || v < double(lo) || v > double(hi))
        ctx.Fail(ErrorCode::InvalidValue, "expected a number from " + std::to_string(int(lo)) + " to " +
                                              std::to_string(int(hi)) + ", found " + j[key].dump());
    return float(v);
}

std::string ReadName(const Json& j, const char* key, LoadContext& ctx) {
    LoadContext::Scope s(ctx, key);
    ctx.ExpectString(j[key]);
    std::string name = j[key].get<std::string>();
    if (name.empty()) ctx.Fail(ErrorCode::InvalidValue, "a name may not be empty");
    // The dot separates the parts of a target. A group named "A.B" would turn "A.B.gain" into
    // group A with an effect B.
    if (name.find('.') != std::string::npos)
        ctx.Fail(ErrorCode::InvalidValue, "a name may not contain '.': \"" + name + "\"");
    return name;
}

MixerEffectDef ReadEffect(const Json& j, LoadContext& ctx) {
    ctx.ExpectObject(j);
    CheckKeys(j, {"type", "name", "cutoff"}, ctx);
    if (!j.contains("type")) ctx.Fail(ErrorCode::InvalidValue, "an effect needs a \"type\"");
    MixerEffectDef e;
    {
        LoadContext::Scope s(ctx, "type");
        ctx.ExpectString(j["type"]);
        if (j["type"].get<std::string>() != "LowPass")
            ctx.Fail(ErrorCode::InvalidValue, "unknown effect type " + ShortJson(j["type"]) + " (one of: LowPass)");
    }
    e.Type = MixerEffectType::LowPass;
    // Unnamed effects all get the same name, so a group with two of them is refused by the
    // duplicate check in ReadGroup; at least one needs a name of its own.
    e.Name = j.contains("name") ? ReadName(j, "name", ctx) : "LowPass";
    if (j.contains("cutoff")) e.CutoffHz = ReadNumber(j, "cutoff", MinCutoffHz, MaxCutoffHz, ctx);
    return e;
}

void ReadGroup(const Json& j, int parent, int depth, MixerDef& def, LoadContext& ctx) {
    ctx.ExpectObject(j);
    CheckKeys(j, {"name", "gain", "effects", "children"}, ctx);
    if (!j.contains("name")) ctx.Fail(ErrorCode::InvalidValue, "a group needs a \"name\"");
    // Checked on entry, before the children are visited, so the limit also bounds the recursion.
    if (depth > MaxDepth)
        ctx.Fail(ErrorCode::InvalidValue, "groups nest deeper than " + std::to_string(MaxDepth) + " levels");
    if (int(def.Groups.size()) >= MaxGroups)
        ctx.Fail(ErrorCode::InvalidValue, "more than " + std::to_string(MaxGroups) + " groups");

    MixerGroupDef g;
    g.Name = ReadName(j, "name", ctx);
    // Names must be unique in the whole tree, not just among siblings, because a target gives a
    // group's name without its parents.
    if (def.FindGroup(g.Name) >= 0) {
        LoadContext::Scope s(ctx, "name");
        ctx.Fail(ErrorCode::InvalidValue, "a second group named \"" + g.Name + "\"");
    }
    g.Parent = parent;
    if (j.contains("gain")) g.GainDb = ReadNumber(j, "gain", MinGainDb, MaxGainDb, ctx);
    if (j.contains("effects")) {
        LoadContext::Scope s(ctx, "effects");
        const Json& effects = j["effects"];
        ctx.ExpectArray(effects);
        if (effects.size() > size_t(MaxEffects))
            ctx.Fail(ErrorCode::InvalidValue, "more than " + std::to_string(MaxEffects) + " effects");
        for (size_t i = 0; i < effects.size(); ++i) {
            LoadContext::Scope si(ctx, i);
            MixerEffectDef e = ReadEffect(effects[i], ctx);
            // Effect names need to differ only within their group, since a target names the group
            // too.
            for (const MixerEffectDef& other : g.Effects)
                if (other.Name == e.Name)
                    ctx.Fail(ErrorCode::InvalidValue,
                             "a second effect named \"" + e.Name + "\" in group \"" + g.Name + "\"");
            g.Effects.push_back(std::move(e));
        }
    }
    // The group's index is the list size before it is appended, and its children get that index as
    // Parent. With Master holding Music and SFX, and Music holding Drums, the order is Master 0,
    // Music 1, Drums 2, SFX 3, so a parent's index is below those of its children.
    int self = int(def.Groups.size());
    def.Groups.push_back(std::move(g));
    if (j.contains("children")) {
        LoadContext::Scope s(ctx, "children");
        const Json& children = j["children"];
        ctx.ExpectArray(children);
        for (size_t i = 0; i < children.size(); ++i) {
            LoadContext::Scope si(ctx, i);
            ReadGroup(children[i], self, depth + 1, def, ctx);
        }
    }
}

// "Group.gain" or "Group.Effect.cutoff".
MixerTargetDef ReadTarget(const Json& j, const MixerDef& def, LoadContext& ctx) {
    ctx.ExpectString(j);
    std::string text = j.get<std::string>();
    std::vector<std::string> parts;
    size_t start = 0;
    // "Music.LowPass.cutoff" has dots at 5 and 13, so the parts start at 0, 6 and 14. Empty parts
    // are kept: "Music." gives "Music" and "", which then fails the test for "gain".
    for (;;) {
        size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    const char* form = "expected \"Group.gain\" or \"Group.Effect.cutoff\", found \"";
    if (parts.size() < 2 || parts.size() > 3) ctx.Fail(ErrorCode::InvalidValue, form + text + "\"");
    MixerTargetDef t;
    t.Group = def.FindGroup(parts[0]);
    if (t.Group < 0) ctx.Fail(ErrorCode::InvalidValue, "no group named \"" + parts[0] + "\"");
    // Two parts always mean the group's own level. An effect that is itself named "gain" is
    // reached with three parts, as in "Music.gain.cutoff".
    if (parts.size() == 2) {
        if (parts[1] != "gain") ctx.Fail(ErrorCode::InvalidValue, form + text + "\"");
        t.Control = MixerControl::Gain;
        return t;
    }
    const MixerGroupDef& g = def.Groups[size_t(t.Group)];
    for (size_t e = 0; e < g.Effects.size(); ++e)
        if (g.Effects[e].Name == parts[1]) t.Effect = int(e);
    // Effect still has its starting value when no name matched, so this test needs MixerTargetDef
    // to start it below 0.
    if (t.Effect < 0)
        ctx.Fail(ErrorCode::InvalidValue, "group \"" + parts[0] + "\" has no effect named \"" + parts[1] + "\"");
    if (parts[2] != "cutoff")
        ctx.Fail(ErrorCode::InvalidValue,
                 "effect \"" + parts[1] + "\" has no parameter \"" + parts[2] + "\" (one of: cutoff)");
    t.Control = MixerControl::Cutoff;
    return t;
}

float TargetValue(const MixerDef& def, const MixerTargetDef& t) {
    const MixerGroupDef& g = def.Groups[size_t(t.Group)];
    return t.Control == MixerControl::Gain ? g.GainDb : g.Effects[size_t(t.Effect)].CutoffHz;
}

bool SameTarget(const MixerTargetDef& a, const MixerTargetDef& b) {
    // ReadTarget leaves Effect untouched for gains, so two gain targets of one group compare
    // equal.
    return a.Group == b.Group && a.Effect == b.Effect && a.Control == b.Control;
}

void ReadParameters(const Json& params, MixerDef& def, LoadContext& ctx) {
    ctx.ExpectArray(params);
    if (params.size() > size_t(MaxParameters))
        ctx.Fail(ErrorCode::InvalidValue, "more than " + std::to_string(MaxParameters) + " parameters");
    for (size_t i = 0; i < params.size(); ++i) {
        LoadContext::Scope si(ctx, i);
        const Json& j = params[i];
        ctx.ExpectObject(j);
        CheckKeys(j, {"name", "value", "targets"}, ctx);
        if (!j.contains("name")) ctx.Fail(ErrorCode::InvalidValue, "a parameter needs a \"name\"");
        if (!j.contains("targets")) ctx.Fail(ErrorCode::InvalidValue, "a parameter needs \"targets\"");
        MixerParameterDef p;
        {
            LoadContext::Scope s(ctx, "name");
            ctx.ExpectString(j["name"]);
            // Not read with ReadName: a parameter's name may contain dots, as it is not part of a
            // target's text.
            p.Name = j["name"].get<std::string>();
            if (p.Name.empty()) ctx.Fail(ErrorCode::InvalidValue, "a name may not be empty");
            for (const MixerParameterDef& other : def.Parameters)
                if (other.Name == p.Name)
                    ctx.Fail(ErrorCode::InvalidValue, "a second parameter named \"" + p.Name + "\"");
        }
        {
            LoadContext::Scope s(ctx, "targets");
            const Json& targets = j["targets"];
            ctx.ExpectArray(targets);
            if (targets.empty()) ctx.Fail(ErrorCode::InvalidValue, "a parameter needs at least one target");
            for (size_t t = 0; t < targets.size(); ++t) {
                LoadContext::Scope st(ctx, t);
                MixerTargetDef target = ReadTarget(targets[t], def, ctx);
                // A control may have one parameter only. If two drove "Music.gain", its starting
                // level would depend on which of them was applied last.
                for (const MixerParameterDef& other : def.Parameters)
                    for (const MixerTargetDef& o : other.Targets)
                        if (SameTarget(o, target))
                            ctx.Fail(ErrorCode::InvalidValue,
                                     ShortJson(targets[t]) + " is already driven by \"" + other.Name + "\"");
                // p joins def.Parameters only at the end, so the loop above cannot see repeats
                // within its own list.
                for (const MixerTargetDef& o : p.Targets)
                    if (SameTarget(o, target))
                        ctx.Fail(ErrorCode::InvalidValue, ShortJson(targets[t]) + " is listed twice");
                p.Targets.push_back(target);
            }
        }
        // Every target of one parameter has the same unit.
        for (const MixerTargetDef& t : p.Targets)
            if (t.Control != p.Targets[0].Control) {
                LoadContext::Scope s(ctx, "targets");
                ctx.Fail(ErrorCode::InvalidValue, "a parameter cannot drive gains and cutoffs together");
            }
        // The first target can speak for all of them, because the list is not empty and mixed
        // kinds were refused above. The kind decides whether the value is checked as decibels or
        // as hertz.
        bool gain = p.Targets[0].Control == MixerControl::Gain;
        // Without a value the parameter takes the first target's level, and the others follow it
        // later. With SFX at -6 and UI at -3, a parameter on both starts at -6 and UI ends up at
        // -6 too.
        if (j.contains("value"))
            p.Value = gain ? ReadNumber(j, "value", MinGainDb, MaxGainDb, ctx)
                           : ReadNumber(j, "value", MinCutoffHz, MaxCutoffHz, ctx);
        else p.Value = TargetValue(def, p.Targets[0]);
        def.Parameters.push_back(std::move(p));
    }
}

} // namespace

// Returns the index of an exact match, case included, or -1. ReadGroup relies on the -1 to spot
// new names.
int MixerDef::FindGroup(std::string_view name) const {
    for (size_t i = 0; i < Groups.size(); ++i)
        if (Groups[i].Name == name) return int(i);
    return -1;
}

// Parents and targets are written as indices in the order of the push_back calls, so a group
// inserted in the middle shifts those after it. The values are not copied to the targets here as
// ParseMixerDef does, so a parameter and its targets have to be kept equal by hand.
MixerDef DefaultMixerDef() {
    MixerDef def;
    def.Groups.push_back({.Name = "Master", .Parent = -1, .GainDb = 0.0f, .Effects = {}});
    def.Groups.push_back({.Name = "Music", .Parent = 0, .GainDb = 0.0f, .Effects = {MixerEffectDef{}}});
    def.Groups.push_back({.Name = "SFX", .Parent = 0, .GainDb = 0.0f, .Effects = {}});
    def.Groups.push_back({.Name = "UI", .Parent = 0, .GainDb = 0.0f, .Effects = {}});
    def.Parameters.push_back({.Name = "MusicVolume", .Value = 0.0f, .Targets = {{.Group = 1}}});
    def.Parameters.push_back({.Name = "LPFilter",
                              .Value = 20000.0f,
                              .Targets = {{.Group = 1, .Effect = 0, .Control = MixerControl::Cutoff}}});
    def.Parameters.push_back({.Name = "Volume", .Value = 0.0f, .Targets = {{.Group = 2}, {.Group = 3}}});
    return def;
}

Result<MixerDef> ParseMixerDef(const Json& doc, const std::string& relPath) {
    LoadContext ctx(relPath, nullptr);
    // A failed check leaves by throwing LoadFailure, so the code after each check can rely on what
    // it tested, such as an index not being negative.
    try {
        ctx.ExpectObject(doc);
        CheckKeys(doc, {"mixer"}, ctx);
        if (!doc.contains("mixer")) ctx.Fail(ErrorCode::InvalidValue, "expected a \"mixer\" object");
        LoadContext::Scope sm(ctx, "mixer");
        const Json& m = doc["mixer"];
        ctx.ExpectObject(m);
        CheckKeys(m, {"root", "parameters"}, ctx);
        if (!m.contains("root")) ctx.Fail(ErrorCode::InvalidValue, "expected a \"root\" group");
        MixerDef def;
        {
            LoadContext::Scope sr(ctx, "root");
            // The root has no parent, hence -1, and counts as the first level.
            ReadGroup(m["root"], -1, 1, def, ctx);
        }
        if (m.contains("parameters")) {
            LoadContext::Scope sp(ctx, "parameters");
            ReadParameters(m["parameters"], def, ctx);
        }
        // The parameters' starting values are the targets' starting values.
        for (const MixerParameterDef& p : def.Parameters)
            for (const MixerTargetDef& t : p.Targets) {
                // A parameter wins over what the group says: a gain of -6 in the group and a
                // parameter value of 0 start the group at 0.
                MixerGroupDef& g = def.Groups[size_t(t.Group)];
                if (t.Control == MixerControl::Gain) g.GainDb = p.Value;
                else g.Effects[size_t(t.Effect)].CutoffHz = p.Value;
            }
        return def;
    } catch (const LoadFailure& f) {
        return f.Err;
    }
}

Result<MixerDef> LoadMixerFile(const Assets& assets, const std::string& relPath) {
    std::filesystem::path full = assets.Resolve(relPath);
    std::error_code ec;
    // The overload with an error code does not throw, so a path that cannot be examined is
    // reported as missing, just like a directory or an empty path from Resolve.
    if (full.empty() || !std::filesystem::is_regular_file(full, ec))
        return MakeError(ErrorCode::FileNotFound, relPath + ": the mixer file is missing");
    auto doc = ReadJsonFile(full, relPath);
    if (!doc) return doc.GetError();
    return ParseMixerDef(doc.Value(), relPath);
}

} // namespace bw
