#!/usr/bin/env python3
"""Turns the application's build-time configuration (shell/config/talvenor.json) into C++: a source
that defines the configuration record, the package information's texts and the content-security hash
tables that the application context is built from (see shell/src/configuration.hpp).

Every value is taken from the file and checked for its type; a key that is missing, unknown or of the
wrong type stops the build with a message naming it.

    app_config.py --config talvenor.json --output configuration.cpp [--set section.key=TEXT ...]

--set replaces one text value before generating (the tests build a copy of the program whose version
text does not parse this way).
"""

import argparse
import json
import sys


class ConfigError(Exception):
    pass


def cxx_string(text):
    """A C++ string literal holding `text` (UTF-8) exactly."""
    out = []
    for byte in text.encode("utf-8"):
        c = chr(byte)
        if c in '"\\':
            out.append("\\" + c)
        elif 0x20 <= byte < 0x7F and c != "?":
            out.append(c)
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'


class Section:
    """One object of the file. In a strict section every key must be one that is read, so that nothing
    meant for the application context is silently ignored; the others (the packaging's, the game's) may
    hold keys that only other build steps read."""

    def __init__(self, value, path, strict=True):
        if not isinstance(value, dict):
            raise ConfigError(f"{path}: expected an object")
        self.value = value
        self.path = path
        self.strict = strict
        self.read = set()

    def get(self, key, kinds, what):
        if key not in self.value:
            raise ConfigError(f"{self.path}.{key}: missing ({what})")
        self.read.add(key)
        value = self.value[key]
        if not isinstance(value, kinds):
            raise ConfigError(f"{self.path}.{key}: expected {what}, found {json.dumps(value)}")
        return value

    def text(self, key):
        return self.get(key, str, "a text")

    def optional_text(self, key):
        return self.get(key, (str, type(None)), "a text or null")

    def flag(self, key):
        return self.get(key, bool, "true or false")

    def texts(self, key):
        value = self.get(key, list, "a list of texts")
        for i, item in enumerate(value):
            if not isinstance(item, str):
                raise ConfigError(f"{self.path}.{key}[{i}]: expected a text, found {json.dumps(item)}")
        return value

    def text_items(self):
        """Every key of a section whose values are all texts, as (key, text) pairs."""
        return [(key, self.text(key)) for key in self.value]

    def section(self, key, strict=True):
        return Section(self.get(key, dict, "an object"), f"{self.path}.{key}", strict)

    def done(self):
        if not self.strict:
            return
        unknown = sorted(set(self.value) - self.read)
        if unknown:
            raise ConfigError(f"{self.path}: unknown key(s) {', '.join(unknown)}")


def optional(text):
    return "std::nullopt" if text is None else f"std::string({cxx_string(text)})"


def text_list(items):
    return "{" + ", ".join(cxx_string(i) for i in items) + "}"


def generate(config, source_name):
    root = Section(config, "talvenor.json", strict=False)
    identity = root.section("identity")
    package = root.section("package", strict=False)
    game = root.section("game", strict=False)
    app = root.section("app")
    security = app.section("security")
    build = root.section("build")
    bundle = root.section("bundle", strict=False)
    plugins = root.section("plugins")

    lines = []
    emit = lines.append
    emit(f"// Generated from {source_name} by tools/app-config/app_config.py: edit the configuration, not this file.")
    emit('#include "configuration.hpp"')
    emit("")
    emit("namespace talvenor::configuration {")
    emit("")
    emit("platform::Config config() {")
    emit("  platform::Config config;")
    emit(f"  config.product_name = {cxx_string(identity.text('productName'))};")
    emit(f"  config.version = {cxx_string(identity.text('version'))};")
    emit(f"  config.identifier = {cxx_string(identity.text('identifier'))};")
    emit(f"  config.main_binary_name = {optional(identity.optional_text('mainBinaryName'))};")
    identity.done()

    windows = app.get("windows", list, "a list of windows")
    for i, window in enumerate(windows):
        described = Section(window, f"talvenor.json.app.windows[{i}]")
        emit(f"  config.app.windows.push_back(platform::WindowConfig{{{cxx_string(described.text('label'))}}});")
        described.done()
    emit(f"  config.app.with_global_api = {str(app.flag('withGlobalApi')).lower()};")
    tray = app.get("trayIcon", (str, type(None)), "the tray icon's file or null")
    emit(f"  config.app.tray_icon = {str(tray is not None).lower()};")
    emit(f"  config.app.other_os_private_window_api = {str(app.flag('privateWindowApi')).lower()};")
    emit(f"  config.app.other_os_toolkit_app_id = {str(app.flag('toolkitApplicationId')).lower()};")

    for key in ("csp", "devCsp"):
        if security.optional_text(key) is not None:
            raise ConfigError(f"talvenor.json.app.security.{key}: a content-security policy needs hashes of the "
                              "assets' inline scripts and styles, which this build does not compute; only null is "
                              "supported")
    emit("  config.app.security.csp = std::nullopt;")
    emit("  config.app.security.dev_csp = std::nullopt;")
    emit(f"  config.app.security.freeze_prototype = {str(security.flag('freezePrototype')).lower()};")
    emit(f"  config.app.security.asset_protocol = {str(security.flag('assetProtocol')).lower()};")
    for name, value in security.section("headers").text_items():
        emit(f"  config.app.security.headers.emplace_back({cxx_string(name)}, {cxx_string(value)});")
    pattern = security.text("pattern")
    if pattern != "direct":
        raise ConfigError(f"talvenor.json.app.security.pattern: only \"direct\" is supported, found \"{pattern}\"")
    emit("  config.app.security.pattern = platform::PageBridgePattern::direct;")
    emit(f"  config.app.security.capabilities = {text_list(security.texts('capabilities'))};")
    security.done()
    app.done()

    emit(f"  config.build.frontend_dist = {cxx_string(build.text('frontendDist'))};")
    emit(f"  config.build.dev_url = {optional(build.optional_text('devUrl'))};")
    emit(f"  config.build.before_dev_command = {optional(build.optional_text('beforeDevCommand'))};")
    emit(f"  config.build.before_build_command = {optional(build.optional_text('beforeBuildCommand'))};")
    emit(f"  config.build.before_bundle_command = {optional(build.optional_text('beforeBundleCommand'))};")
    build.done()

    emit(f"  config.bundle.icons = {text_list(bundle.texts('icon'))};")
    runtime = bundle.get("webviewRuntime", (str, dict), '"system" or {"fixedFolder": <path>}')
    if runtime == "system":
        emit("  config.bundle.fixed_webview_runtime = std::nullopt;")
    elif isinstance(runtime, dict):
        fixed = Section(runtime, "talvenor.json.bundle.webviewRuntime")
        emit(f"  config.bundle.fixed_webview_runtime = std::string({cxx_string(fixed.text('fixedFolder'))});")
        fixed.done()
    else:
        raise ConfigError(f'talvenor.json.bundle.webviewRuntime: expected "system" or an object, found "{runtime}"')
    bundle.done()

    for name, value in plugins.text_items():
        emit(f"  config.plugins.emplace({cxx_string(name)}, {cxx_string(value)});")
    emit("  return config;")
    emit("}")
    emit("")

    emit("PackageTexts package_texts() {")
    emit(f"  return PackageTexts{{{cxx_string(config['identity']['productName'])}, "
         f"{cxx_string(config['identity']['version'])},")
    emit(f"                      {cxx_string(package.text('authors'))},")
    emit(f"                      {cxx_string(package.text('description'))},")
    emit(f"                      {cxx_string(package.text('name'))}}};")
    package.text("company")  # the Windows version block's, read by the resource script
    package.done()
    emit("}")
    emit("")
    emit("// Without a content-security policy no inline script or style needs a hash: both tables are empty.")
    emit("platform::CspHashes csp_hashes() { return platform::CspHashes{}; }")
    emit("")
    emit("}  // namespace talvenor::configuration")

    game.text("host")
    game.text("path")
    game.done()
    root.done()
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--config", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--set", action="append", default=[], metavar="SECTION.KEY=TEXT")
    args = parser.parse_args()
    try:
        with open(args.config, encoding="utf-8") as f:
            config = json.load(f)
        for assignment in args.set:
            path, sep, text = assignment.partition("=")
            section, dot, key = path.partition(".")
            if not sep or not dot or section not in config or key not in config[section]:
                raise ConfigError(f"--set {assignment}: expected SECTION.KEY=TEXT for a key of the file")
            config[section][key] = text
        source = generate(config, "shell/config/talvenor.json")
    except (OSError, json.JSONDecodeError, ConfigError) as error:
        print(f"app_config.py: {error}", file=sys.stderr)
        return 1
    try:
        with open(args.output, encoding="utf-8") as f:
            if f.read() == source:
                return 0  # unchanged: keep the file's time so nothing is recompiled
    except OSError:
        pass
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(source)
    return 0


if __name__ == "__main__":
    sys.exit(main())
