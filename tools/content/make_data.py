#!/usr/bin/env python3
"""Writes the game's hand-tuned data files (scenes, templates, materials,
colour schemes) into assets/data/. The output is committed; run this again
after changing it:  python3 tools/content/make_data.py"""
import json, os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "data")
FONT = "fonts/DejaVuSans-Bold.ttf"
FONT_REG = "fonts/DejaVuSans.ttf"

def write(rel, doc):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")

# Layout of the play area
WHEEL_Y = 11.2          # wheel centre
RIM_Y = WHEEL_Y - 1.0   # a knife's origin when stuck at the bottom of the rim
LAUNCHER_Y = 7.7
THROW_TIME = 0.13

# Helpers
def rect(amin, amax, size=(0, 0), pos=(0, 0), pivot=(0.5, 0.5)):
    return {"type": "RectTransform", "AnchorMin": list(amin), "AnchorMax": list(amax),
            "SizeDelta": list(size), "AnchoredPosition": list(pos), "Pivot": list(pivot)}

def text(s, size, color="#ffffff", ax="Center", ay="Middle", font=FONT, outline=None, wrap=False, translate=True):
    # Every text shrinks to its box when the player's larger text size would overflow it.
    # Names and digits are the same in every language: they stay out of the catalogues.
    t = {"type": "Text", "Text": s}
    if not translate:
        t["Translate"] = False
    t |= {"FontSize": size, "Color": color, "AlignX": ax, "AlignY": ay, "Font": font, "AutoShrink": True}
    if outline:
        t["OutlineColor"] = outline
        t["OutlineWidth"] = 6
    if wrap:
        t["Wrap"] = True
    return t

def image(color, radius=0, raycast=True, tex=None):
    i = {"type": "Image", "Color": color, "CornerRadius": radius, "RaycastTarget": raycast}
    if tex:
        i["Texture"] = tex
    return i

def bind(target, comp, method, arg=None):
    b = {"target": target, "component": comp, "method": method}
    if arg is not None:
        b["arg"] = arg
    return b

def button(name, label, amin, amax, size, pos, color, clicks, font_size=64, label_color="#ffffff", id=None, radius=36,
           default=False, focusable=True):
    b = {"type": "Button", "OnClick": clicks, "NormalColor": "#ffffff", "PressedColor": "#c8c8d0"}
    if default:
        b["DefaultFocus"] = True
    if not focusable:
        b["Focusable"] = False
    obj = {"name": name, "components": [rect(amin, amax, size, pos), image(color, radius), b],
           "children": [{"name": name + "Label", "components": [rect((0, 0), (1, 1)), text(label, font_size, label_color)]}]}
    if id:
        obj["id"] = id
    return obj

def icon_button(name, icon, pos, clicks):
    # A corner button of the menu with a picture instead of a label.
    b = button(name, "", (1, 1), (1, 1), (130, 130), pos, "#ffffff22", clicks, 70)
    b["children"] = [{"name": name + "Icon", "components": [rect((0, 0), (1, 1), (-44, -44)),
                                                          image("#ffffff", 0, raycast=False, tex=icon)]}]
    return b

def pop(id=None, amount=0.25, duration=0.3):
    t = {"Property": "PunchScale", "To": [amount, amount, amount, 0], "Duration": duration, "Vibrato": 6, "Elasticity": 0.6}
    if id:
        t["Id"] = id
    return t

# Materials
write("materials/knife.json", {"material": {"shader": "lit", "properties": {"_Color": "#ffffff", "_Glossiness": 0.7}}})
write("materials/launcher.json", {"material": {"shader": "lit", "properties": {"_Color": "#7c82b8", "_Glossiness": 0.55}}})
# The hit feedback: an additive flash and the chips (tinted from the wheel's colours in the game).
write("materials/hit_flash.json", {"material": {"shader": "unlit", "blend": "additive", "cull": "off", "queue": 10,
                                                "properties": {"_Color": "#ffffff"}}})
write("materials/hit_chip.json", {"material": {"shader": "lit", "cull": "off",
                                               "properties": {"_Color": "#f2e6d0", "_Glossiness": 0.2}}})
write("materials/title.json", {"material": {"shader": "lit", "properties": {"_Color": "#ffb347", "_Glossiness": 0.4}}})

TARGETS = [("Cat", "cat", 15), ("Chick", "chick", 14), ("Frog", "frog", 12),
           ("Owl", "owl", 14), ("Panda", "panda", 15), ("Robot", "robot", 16)]
for _, key, _ in TARGETS:
    write(f"materials/target_{key}.json", {"material": {"shader": "lit", "properties": {
        "_Color": "#ffffff", "_MainTex": f"textures/target_{key}.png", "_Glossiness": 0.35}}})

WHEELS = [("Dots", 3), ("Rings", 1), ("Segments", 0), ("Sunburst", 2)]
for name, pattern in WHEELS:
    write(f"resources/WheelMaterials/{name}.json", {"material": {"shader": "wheel", "properties": {
        "_Pattern": f"textures/wheel_pattern_{pattern}.png",
        "_ColorR": "#d55e00", "_ColorG": "#f0e442", "_ColorB": "#0072b2", "_Glossiness": 0.25}}})

# Colour schemes: three colours each, apart in lightness as well as hue so that
# the pattern reads for colour-blind players too (Okabe-Ito based). The ones
# whose colours stay at least 30 apart (CIELAB) under simulated protanopia,
# deuteranopia and tritanopia are marked safe; Ember's orange and yellow merge
# for protanopes and tritanopes.
UNSAFE_SCHEMES = {"Ember"}
SCHEMES = {
    "Ember":     ("#d55e00", "#f5c542", "#3b1f5c"),
    "Harbour":   ("#0072b2", "#e6f1ff", "#e69f00"),
    "Meadow":    ("#009e73", "#f0e442", "#1d3557"),
    "Candy":     ("#cc79a7", "#fff3e0", "#4b2a7b"),
    "Nightfall": ("#1b1f3b", "#56b4e9", "#f0e442"),
    "Citrus":    ("#e69f00", "#ffffff", "#2b2d42"),
    "Coral":     ("#ff6f61", "#ffe8d6", "#264653"),
    "Glacier":   ("#a8dadc", "#1d3557", "#e63946"),
}
for name, (r, g, b) in SCHEMES.items():
    write(f"schemes/{name}.json", {"kind": "ColorSchemeScriptable", "ColorR": r, "ColorG": g, "ColorB": b,
                                   "ColorBlindSafe": name not in UNSAFE_SCHEMES})
SCHEME_PATHS = [f"schemes/{n}.json" for n in SCHEMES]

# Knives
# Trigger of the knife's contact part: the length of the knife that stays out of the wood.
KNIVES = [("Chef", "chef"), ("Cleaver", "cleaver"), ("Dagger", "dagger"),
          ("Katana", "katana"), ("Kunai", "kunai"), ("Machete", "machete")]
for name, key in KNIVES:
    write(f"resources/Knives/{name}.json", {"template": {
        "name": name, "id": "root", "tag": "Knife", "layer": "KnifeBody",
        "components": [
            {"type": "Tween", "Tweens": [{"Property": "PositionY", "World": True, "To": [RIM_Y, 0, 0, 0],
                                           "Duration": THROW_TIME, "Ease": "OutQuad",
                                           "OnComplete": [bind("#root", "Reparent", "ReparentGameObject")]}]},
            {"type": "Reparent", "ParentName": "Wheel"},
            {"type": "BoxCollider", "Size": [0.14, 0.84, 0.06], "Center": [0, -0.3, 0]},
        ],
        "children": [
            {"name": "Model", "components": [
                {"type": "MeshRenderer", "Mesh": f"meshes/knife_{key}.gltf", "Material": "materials/knife.json"},
                {"type": "Tween", "Tweens": [{"Property": "PunchScale", "To": [0.12, -0.08, 0.12, 0],
                                               "Duration": 0.18, "Vibrato": 4, "Elasticity": 0.5}]}]},
            {"name": "Edge", "layer": "KnifeHit", "components": [
                {"type": "HitRegister"},
                {"type": "BoxCollider", "IsTrigger": True, "Size": [0.08, 0.7, 0.06], "Center": [0, -0.37, 0]},
                {"type": "RigidBody", "Mass": 0.2, "IsKinematic": True, "UseGravity": False}]},
        ]}})

# Targets
for name, key, pieces in TARGETS:
    write(f"resources/Targets/{name}.json", {"template": {
        "name": name, "tag": "Target",
        "components": [{"type": "LeaderBoardId", "Id": f"board_{key}"}],
        "children": [
            {"name": "Model", "components": [
                {"type": "MeshRenderer", "Mesh": f"meshes/target_{key}_model.gltf", "Material": f"materials/target_{key}.json"}]},
            {"name": "Fractured", "active": False, "children": [
                {"name": f"Piece{i}", "layer": "Pieces", "components": [
                    {"type": "MeshRenderer", "Mesh": f"meshes/target_{key}_piece_{i}.gltf", "Material": f"materials/target_{key}.json"},
                    {"type": "ConvexCollider", "Mesh": f"meshes/target_{key}_piece_{i}.gltf"},
                    {"type": "RigidBody", "Mass": 0.6, "UseGravity": True}]}
                for i in range(pieces)]},
        ]}})

# Main
main = {"objects": [
    {"name": "GameMan", "components": [
        {"type": "StartGame", "BreakClip": "audio/break.wav"},
        {"type": "LeaderboardHandler"},
        {"type": "AudioSource", "Clip": "audio/gameover.wav", "PlayOnCreate": False, "Output": "SFX"}]},
    {"name": "AssetMan", "components": [{"type": "AssetManager"}]},
    {"name": "MusicMan", "components": [
        {"type": "AudioSource", "Clip": "audio/music.ogg", "Loop": True, "PlayOnCreate": True, "Output": "Music", "Volume": 0.8},
        {"type": "MusicManager", "MenuCutOff": 1000, "GameOverCutoff": 200}]},
    {"name": "CamMan", "position": [0, 10.25, 9.6], "rotation": [-3, 0, 0], "components": [
        {"type": "Animator", "Default": "menu",
         "States": [{"Name": "menu", "Position": [0, 10.25, 9.6], "Rotation": [-3, 0, 0]},
                    {"Name": "play", "Position": [0, 10.55, 7.8], "Rotation": [0, 0, 0]},
                    {"Name": "end", "Position": [0, 10.7, 10.6], "Rotation": [-5, 0, 0]}],
         "Transitions": [{"Trigger": "playcam", "To": "play", "Duration": 0.7},
                         {"Trigger": "endcam", "To": "end", "Duration": 0.9}]}],
     "children": [
        {"name": "cmPlayCam", "components": [
            # The wheel with its knives spans most of the width; tall phones widen the view to keep it so.
            {"type": "Camera", "FieldOfView": 52, "MinHorizontalFov": 29, "Near": 0.1, "Far": 100,
             "ClearColor": "#12111f", "GradientTop": "#2e2b52"},
            {"type": "Tween", "Tweens": [{"Property": "PunchPosition", "To": [0.22, 0.16, 0, 0], "Duration": 0.5,
                                           "Vibrato": 14, "Elasticity": 0.8}]}]}]},
    {"name": "Sun", "rotation": [-35, 25, 0], "components": [
        {"type": "Light", "Color": "#fff4e0", "Intensity": 1.15, "AmbientColor": "#5a5f86"}]},
    {"name": "Wheel", "position": [0, WHEEL_Y, 0], "components": [
        {"type": "MeshRenderer", "Mesh": "meshes/wheel.gltf", "Material": "resources/WheelMaterials/Segments.json"},
        {"type": "WheelHandler", "WheelSpeed": 45, "Interval": 12, "TimeToSpeedUp": 8},
        {"type": "Exploder", "Force": 3.2, "Radius": 3, "UpwardForce": 0.8},
        {"type": "SlowdownEffect"},
        {"type": "RigidBody", "IsKinematic": True, "UseGravity": False},
        {"type": "HitFeedback", "Kick": "#wheelkick", "Flash": "#hitflash", "Chips": "#hitchips",
         "StickClip": "audio/stick.wav"},
        {"type": "AudioSource", "PlayOnCreate": False, "Output": "SFX"}]},
    # What a stuck knife shows; at the origin, so the kick's and the chips' local positions are world ones.
    {"name": "HitFx", "children": [
        # The wheel drawn kicked away from the blade (a punch of this object's position: the picture only).
        {"name": "WheelKick", "id": "wheelkick", "components": [
            {"type": "DrawOffset", "Target": "Wheel"},
            {"type": "Tween", "Tweens": [{"Property": "PunchPosition", "To": [0, 0.08, 0, 0], "Duration": 0.16,
                                           "Vibrato": 2, "Elasticity": 0.4, "Id": "kick"}]}]},
        {"name": "HitFlash", "id": "hitflash", "active": False, "components": [
            {"type": "MeshRenderer", "Mesh": "meshes/hit_flash.gltf", "Material": "materials/hit_flash.json"}]},
        {"name": "HitChips", "id": "hitchips", "children": [
            {"name": "Chip%d" % i, "active": False, "scale": [1.5, 1.5, 1.5], "components": [
                {"type": "MeshRenderer", "Mesh": "meshes/hit_chip.gltf", "Material": "materials/hit_chip.json"}]}
            for i in range(6)]}]},
    {"name": "Launcher", "position": [0, LAUNCHER_Y, 0], "components": [
        {"type": "Launcher", "ThrowClip": "audio/throw.wav"},
        {"type": "AudioSource", "Output": "SFX"},
        {"type": "TransformHelper", "OffsetX": 0, "OffsetY": 1.1}],
     "children": [{"name": "Pedestal", "position": [0, -0.86, 0], "components": [
        {"type": "MeshRenderer", "Mesh": "meshes/launcher.gltf", "Material": "materials/launcher.json"}]}]},
    {"name": "PlayCanvas", "components": [{"type": "Canvas", "SortOrder": 0}, rect((0, 0), (1, 1))], "children": [
        {"name": "ScoreGamePlay", "components": [rect((0.5, 1), (0.5, 1), (600, 180), (0, -170)),
            text("0", 150, outline="#1c1b33", translate=False), {"type": "Tween", "Tweens": [pop()]}]},
        {"name": "VisibleOnPlay", "components": [rect((0, 0), (1, 1))], "children": [
            {"name": "MultiplierText", "components": [rect((0.5, 1), (0.5, 1), (300, 80), (0, -300)),
                text("1x", 64, "#f5c542", outline="#1c1b33", translate=False), {"type": "Tween", "Tweens": [pop(amount=0.5, duration=0.4)]}]},
            {"name": "BonusSlider", "components": [rect((0.5, 1), (0.5, 1), (460, 26), (0, -362)),
                image("#00000066", 13, raycast=False), {"type": "Slider", "Value": 0, "Fill": "#bonusFill"},
                {"type": "Tween", "Tweens": [pop(amount=0.15, duration=0.35)]}],
             "children": [{"name": "Fill", "id": "bonusFill", "components": [rect((0, 0), (1, 1)),
                dict(image("#f5c542", 13, raycast=False), KeepInHighContrast=True)]}]},
            {"name": "MotivationText", "components": [rect((0.5, 0.29), (0.5, 0.29), (900, 120)),
                text("", 80, "#ffffff", outline="#d55e00"),
                {"type": "Tween", "Tweens": [dict(pop(id="motivation", amount=0.4, duration=0.35)),
                    {"Property": "Alpha", "To": [0, 0, 0, 0], "Duration": 0.6, "Delay": 0.7, "Id": "motivation", "Ease": "InQuad"}]}]}]}]},
]}
# Read ahead while the splash plays: the menu that main loads as it starts, and
# the catalogue's folders, so neither stalls a frame when it arrives.
main["preload"] = ["scenes/menu.json", "resources/Knives", "resources/Targets", "resources/WheelMaterials"]
write("scenes/main.json", main)

# Menu
def carousel(row, label, y, method, caption=False):
    # A row of the menu: arrows either side of a label, or (caption) of a preview
    # panel with a small caption below it. The row is what keyboard and controller
    # focus lands on: Left and Right step it, Return steps it forward.
    label_rect = rect((0.5, 0.5), (0.5, 0.5), (480, 60), (0, -142)) if caption else rect((0.5, 0.5), (0.5, 0.5), (480, 110))
    step = lambda d: [bind("#menuman", "MenuControls", "PlayClick"), bind("#menuman", "MenuControls", method, d)]
    arrow = lambda name, glyph, x, d: button(name, glyph, (0.5, 0.5), (0.5, 0.5), (130, 130), (x, 0), "#ffffff22", step(d), 72,
                                             focusable=False)
    return [{"name": row + "Row", "components": [rect((0.5, y), (0.5, y), (820, 150)),
                                                 {"type": "Button", "OnClick": step(1), "OnLeft": step(-1), "OnRight": step(1)}],
             "children": [arrow(row + "Prev", "<", -330, -1),
                          {"name": row + "Label", "components": [label_rect, dict(text(label, 40 if caption else 48, "#c9c9e0" if caption else "#e6e6f0"), AutoShrink=True)]},
                          arrow(row + "Next", ">", 330, 1)]}]

menu = {"objects": [
    {"name": "MenuMan", "id": "menuman", "components": [
        {"type": "MenuControls", "MainMenuActive": True, "ColorSchemes": SCHEME_PATHS, "HelpCanvas": "#help",
         "ClickFx": "audio/click.wav"},
        {"type": "AudioSource", "Output": "UI"}]},
    {"name": "MenuCanvas", "components": [{"type": "Canvas", "SortOrder": 10}, rect((0, 0), (1, 1))], "children": [
        {"name": "Title", "components": [rect((0.5, 0.862), (0.5, 0.862), (1000, 180)),
            text("BLADEWHEEL", 120, "#ffffff", outline="#d55e00", translate=False), {"type": "CanvasHelper", "Offset": 0.88}]},
        {"name": "Tagline", "components": [rect((0.5, 0.81), (0.5, 0.81), (1000, 80)),
            text("Tap to throw. Don't hit a knife.", 44, "#c9c9e0", font=FONT_REG)]},
        {"name": "MenuBestText", "components": [rect((0.5, 0.518), (0.5, 0.518), (600, 70)), text("", 48, "#f5c542", outline="#1c1b33")]},
        button("SettingsButton", "\u2699", (0, 1), (0, 1), (130, 130), (100, -100), "#ffffff22",
               [bind("#menuman", "MenuControls", "PlayClick"), bind("#menuman", "MenuControls", "OpenScene", "settings")], 70),
        icon_button("GiftsButton", "textures/icon_gift.png", (-100, -100),
                    [bind("#menuman", "MenuControls", "PlayClick"), bind("#menuman", "MenuControls", "OpenScene", "notice")]),
        icon_button("LeaderboardButton", "textures/icon_trophy.png", (-250, -100),
                    [bind("#menuman", "MenuControls", "PlayClick"), bind("#menuman", "MenuControls", "ShowLeaderBoardPressed")]),
        # The card behind the carousels (it also hides the launcher below the wheel).
        {"name": "CarouselCard", "components": [rect((0.5, 0.118), (0.5, 0.49), (980, 0)), image("#24233f", 56, raycast=False)]},
        {"name": "KnifePanel", "components": [rect((0.5, 0.3), (0.5, 0.3), (480, 220)), image("#ffffff14", 40, raycast=False)],
         "children": [{"name": "KnifeUI", "components": [rect((0, 0), (1, 1), (-24, -24)),
            {"type": "UiModelView", "ViewAngles": [8, -18, 0], "FieldOfView": 30, "Padding": 0.08, "ClearColor": "#00000000",
             "Resolution": 1}]}]},
        *carousel("Wheel", "WHEEL", 0.44, "WheelChangePressed"),
        *carousel("Knife", "KNIFE", 0.3, "KnifeChangePressed", caption=True),
        *carousel("Target", "TARGET", 0.16, "TargetChangePressed"),
        button("PlayButton", "PLAY", (0.5, 0.06), (0.5, 0.06), (560, 150), (0, 30), "#d55e00",
               [bind("#menuman", "MenuControls", "PlayClick"), bind("#menuman", "MenuControls", "PlayPressed")], 80, default=True),
    ]},
    {"name": "HelpCanvas", "id": "help", "active": False, "components": [{"type": "Canvas", "SortOrder": 20}, rect((0, 0), (1, 1)),
        {"type": "Tween", "Tweens": [pop(amount=0.12, duration=0.4)]}], "children": [
        {"name": "HelpPanel", "components": [rect((0.5, 0.55), (0.5, 0.55), (860, 300)), image("#1c1b33ee", 40),
            {"type": "Button", "OnClick": [bind("#menuman", "MenuControls", "HideHelpCanvas")]}], "children": [
            {"name": "HelpText", "components": [rect((0, 0), (1, 1), (-60, -40)),
                text("That's the only one for now.\nMore are on their way!", 50, "#ffffff", font=FONT_REG, wrap=True)]}]}]},
]}
write("scenes/menu.json", menu)

# Game over
gameover = {"objects": [
    {"name": "OverlayMan", "id": "overlay", "components": [
        {"type": "MenuControls", "MainMenuActive": False, "ColorSchemes": SCHEME_PATHS[:1], "ClickFx": "audio/click.wav"},
        {"type": "AudioSource", "Output": "UI"}]},
    {"name": "GameOverCanvas", "components": [{"type": "Canvas", "SortOrder": 10}, rect((0, 0), (1, 1))], "children": [
        {"name": "Dim", "components": [rect((0, 0), (1, 1)), image("#0c0b1acc", 0, raycast=True)]},
        # The card under the title and the score keeps them off the wheel behind.
        {"name": "ScoreCard", "components": [rect((0.5, 0.48), (0.5, 0.87), (920, 0)), image("#24233f", 56, raycast=False)]},
        {"name": "GameOverTitle", "components": [rect((0.5, 0.8), (0.5, 0.8), (1000, 150)),
            text("GAME OVER", 110, "#ffffff", outline="#d55e00")]},
        {"name": "ScoreCaption", "components": [rect((0.5, 0.7), (0.5, 0.7), (600, 70)), text("SCORE", 48, "#c9c9e0")]},
        {"name": "GameScoreFinal", "components": [rect((0.5, 0.63), (0.5, 0.63), (800, 170)),
            text("0", 160, "#f5c542", outline="#1c1b33", translate=False)]},
        {"name": "GameBestText", "components": [rect((0.5, 0.545), (0.5, 0.545), (700, 80)), text("", 52, "#c9c9e0"),
            {"type": "Tween", "Tweens": [pop(amount=0.3, duration=0.5)]}]},
        button("FreeContinueButton", "CONTINUE", (0.5, 0.42), (0.5, 0.42), (620, 150), (0, 0), "#009e73",
               [bind("#overlay", "MenuControls", "PlayClick"), bind("#overlay", "MenuControls", "FreeRetryPressed")], 70, default=True),
        button("QuitButton", "MENU", (0.5, 0.3), (0.5, 0.3), (620, 130), (0, 0), "#ffffff22",
               [bind("#overlay", "MenuControls", "PlayClick"), bind("#overlay", "MenuControls", "QuitPressed")], 60, default=True),
        button("ShareButton", "SHARE GIF", (0.5, 0.2), (0.5, 0.2), (270, 110), (-290, 0), "#0072b2",
               [bind("#overlay", "MenuControls", "PlayClick"), bind("#overlay", "MenuControls", "ShareGif")], 42),
        button("WatchButton", "WATCH", (0.5, 0.2), (0.5, 0.2), (270, 110), (0, 0), "#e69f00",
               [bind("#overlay", "MenuControls", "PlayClick"), bind("#overlay", "MenuControls", "WatchPressed")], 42),
        button("LeaderboardButton", "SCORES", (0.5, 0.2), (0.5, 0.2), (270, 110), (290, 0), "#cc79a7",
               [bind("#overlay", "MenuControls", "PlayClick"), bind("#overlay", "MenuControls", "ShowLeaderBoardPressed")], 42),
        {"name": "ShareMessage", "components": [rect((0.5, 0.2), (0.5, 0.2), (960, 60), (0, -95)),
            text("", 36, "#c9c9e0", font=FONT_REG)]},
    ]},
]}
write("scenes/gameover.json", gameover)

# Popups
def popup(scene, mode, content, height=760, width=880, sort=30, extra=()):
    return {"objects": [
        {"name": "PopupMan", "id": "popup", "components": [
            {"type": "PopupMenuScripts", "Mode": mode, "ClickFx": "audio/click.wav"}, {"type": "AudioSource", "Output": "UI"},
            *extra]},
        {"name": "PopupCanvas", "components": [{"type": "Canvas", "SortOrder": sort}, rect((0, 0), (1, 1))], "children": [
            {"name": "Dim", "components": [rect((0, 0), (1, 1)), image("#0c0b1acc", 0, raycast=True)]},
            {"name": "Panel", "components": [rect((0.5, 0.5), (0.5, 0.5), (width, height)), image("#2a2950", 48)],
             "children": content + [
                button("CloseButton", "CLOSE", (0.5, 0), (0.5, 0), (400, 120), (0, 110), "#d55e00",
                       [bind("#popup", "PopupMenuScripts", "PlayClick"), bind("#popup", "PopupMenuScripts", "CloseScene", scene)], 54, default=True)]}]}]}

def toggle(name, label, y, method, marker, on_marker):
    # The switch says its state either way: "ON" in green, or the marker's "OFF" in red.
    b = button(name, label, (0.5, y), (0.5, y), (600, 150), (0, 0), "#ffffff22",
               [bind("#popup", "PopupMenuScripts", "PlayClick"), bind("#popup", "PopupMenuScripts", method)], 60)
    b["children"].append({"name": on_marker, "components": [rect((1, 0.5), (1, 0.5), (120, 120), (-80, 0)),
                                                           text("ON", 40, "#4cc38a")]})
    b["children"].append({"name": marker, "components": [rect((1, 0.5), (1, 0.5), (120, 120), (-80, 0)),
                                                        text("OFF", 40, "#ff6f61")]})
    return b

def level_row(row, y, kind):
    # The level beside a switch: a press steps it up (past 100 % round to 0),
    # Left / Right and the arrows step it either way.
    click = lambda method, arg=None: [bind("#popup", "PopupMenuScripts", "PlayClick"), bind("#popup", "PopupMenuScripts", method, arg)]
    arrow = lambda name, glyph, x, d: button(name, glyph, (0.5, 0.5), (0.5, 0.5), (110, 110), (x, 0), "#ffffff22",
                                             click(kind + "LevelPressed", d), 64, focusable=False)
    return {"name": row, "components": [rect((0.5, y), (0.5, y), (640, 110)),
                                        {"type": "Button", "OnClick": click(kind + "LevelCycle"),
                                         "OnLeft": click(kind + "LevelPressed", -10), "OnRight": click(kind + "LevelPressed", 10)}],
            "children": [arrow(row + "Down", "<", -265, -10),
                         {"name": kind + "LevelValue", "components": [rect((0.5, 0.5), (0.5, 0.5), (380, 100)),
                                                                      dict(text("100%", 46, "#e6e6f0"), AutoShrink=True)]},
                         arrow(row + "Up", ">", 265, 10)]}

settings = popup("settings", 2, [
    {"name": "SettingsTitle", "components": [rect((0.5, 1), (0.5, 1), (700, 120), (0, -90)), text("SETTINGS", 70)]},
    toggle("SoundButton", "SOUND", 0.80, "ToggleSound", "SoundDisabled", "SoundEnabled"),
    level_row("SoundLevelRow", 0.675, "Sound"),
    toggle("MusicButton", "MUSIC", 0.52, "ToggleMusic", "MusicDisabled", "MusicEnabled"),
    level_row("MusicLevelRow", 0.395, "Music"),
    button("MoreButton", "MORE SETTINGS", (0.5, 0.235), (0.5, 0.235), (600, 130), (0, 0), "#ffffff22",
           [bind("#popup", "PopupMenuScripts", "PlayClick"), bind("#popup", "PopupMenuScripts", "OpenPage", "moresettings")], 50),
], height=1240)
write("scenes/settings.json", settings)

def option_row(row, label, y, method, step=True):
    # A row of the second settings page: its label on the left, its value on
    # the right ("<row>Value"); a press steps the option, Left / Right step it either way.
    click = lambda d=None: [bind("#popup", "PopupMenuScripts", "PlayClick"), bind("#popup", "SettingsPage", method, d)]
    b = {"type": "Button", "OnClick": click(1) if step else click()}
    if step:
        b["OnLeft"] = click(-1)
        b["OnRight"] = click(1)
    return {"name": row + "Row", "components": [rect((0.5, y), (0.5, y), (820, 130)), image("#ffffff22", 32), b],
            "children": [{"name": row + "Label", "components": [rect((0, 0.5), (0, 0.5), (470, 110), (30, 0), (0, 0.5)),
                                                              dict(text(label, 46, "#ffffff", ax="Left"), AutoShrink=True)]},
                         {"name": row + "Value", "components": [rect((1, 0.5), (1, 0.5), (300, 110), (-30, 0), (1, 0.5)),
                                                              dict(text("", 46, "#f5c542", ax="Right"), AutoShrink=True)]}]}

# The second settings page, over the first: comfort options and the keys.
moresettings = popup("moresettings", 0, [
    {"name": "MoreTitle", "components": [rect((0.5, 1), (0.5, 1), (800, 120), (0, -90)), text("MORE SETTINGS", 64)]},
    option_row("Motion", "MOTION", 0.84, "MotionPressed"),
    option_row("Contrast", "CONTRAST", 0.745, "ContrastPressed"),
    option_row("Colours", "WHEEL COLOURS", 0.65, "ColoursPressed"),
    option_row("TextSize", "TEXT SIZE", 0.555, "TextSizePressed"),
    option_row("OneSwitch", "ONE SWITCH", 0.46, "OneSwitchPressed"),
    option_row("ThrowKey", "THROW KEY", 0.365, "ThrowKeyPressed", step=False),
    option_row("BackKey", "BACK KEY", 0.27, "BackKeyPressed", step=False),
    option_row("Language", "LANGUAGE", 0.175, "LanguagePressed"),
], height=1560, width=940, sort=40, extra=({"type": "SettingsPage"},))
write("scenes/moresettings.json", moresettings)

notice = popup("notice", 1, [
    {"name": "NoticeTitle", "components": [rect((0.5, 1), (0.5, 1), (700, 120), (0, -90)), text("GIFTS", 70)]},
    {"name": "NoGiftsText", "components": [rect((0.5, 0.55), (0.5, 0.55), (760, 300)),
        text("No gifts yet.\nEvery knife, target and wheel is already yours!", 48, "#e6e6f0", font=FONT_REG, wrap=True)]},
])
write("scenes/notice.json", notice)

# Splash
splash = {"objects": [
    {"name": "SplashCam", "position": [0, 0.2, 6.2], "components": [
        {"type": "Camera", "FieldOfView": 50, "Near": 0.1, "Far": 50, "ClearColor": "#12111f", "GradientTop": "#2e2b52"}]},
    {"name": "Sun", "rotation": [-35, 25, 0], "components": [
        {"type": "Light", "Color": "#fff4e0", "Intensity": 1.15, "AmbientColor": "#5a5f86"}]},
    {"name": "Title", "layer": "Splash", "rotation": [0, 0, 0], "components": [
        {"type": "MeshRenderer", "Mesh": "meshes/title_plate.gltf", "Material": "materials/title.json"},
        {"type": "BoxCollider", "Size": [2.4, 0.7, 0.25]},
        {"type": "ExplodeOnContact", "Power": 1}]},
    {"name": "TitleCanvas", "components": [{"type": "Canvas", "SortOrder": 0}, rect((0, 0), (1, 1))], "children": [
        {"name": "TitleText", "components": [rect((0.5, 0.467), (0.5, 0.467), (1000, 200), (0, 0)),
            text("BLADEWHEEL", 96, "#ffffff", outline="#1c1b33", translate=False)]},
        {"name": "Loading", "components": [rect((0.5, 0.2), (0.5, 0.2), (800, 80)), text("get ready...", 44, "#c9c9e0", font=FONT_REG)]}]},
    {"name": "FallingKnife", "layer": "Splash", "position": [0.35, 3.2, 0], "rotation": [0, 0, 180], "components": [
        {"type": "RigidBody", "Mass": 1, "UseGravity": True},
        {"type": "BoxCollider", "Size": [0.12, 0.82, 0.06], "Center": [0, -0.3, 0]}],
     "children": [{"name": "Model", "components": [
        {"type": "MeshRenderer", "Mesh": "meshes/knife_chef.gltf", "Material": "materials/knife.json"}]}]},
]}
write("scenes/splash.json", splash)
print("wrote assets/data")
