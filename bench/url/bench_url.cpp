// URL parsing throughput on one corpus (the web-platform-tests inputs and generated addresses):
// this library, libcurl's URL API and Node's built-in URL parser, side by side, as URLs per second
// and ratios. Every parser gets the corpus already in memory; the best of several rounds counts.
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "url/url.hpp"

namespace {

// Loads the corpus files into entries of an input and an optional base, then runs the same list
// through each parser. The two in-process passes return how many entries parsed and add the length
// of every resulting href to a shared sink, which also decides the exit status. Node runs as a
// child process that gets the file names and round count and prints its own rate and count; if
// that fails, the other results are still reported.
struct Entry {
  std::string input;
  std::optional<std::string> base;
};

// Each backslash consumes the character after it, so an escaped backslash followed by t yields a
// backslash and a t, not a tab. An unknown escape yields its second character, and a lone
// backslash at the end is kept.
std::string unescape(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 1 < field.size()) {
      const char c = field[++i];
      out.push_back(c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c);
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

std::vector<Entry> load(const std::vector<std::string>& files) {
  std::vector<Entry> entries;
  for (const std::string& path : files) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::cerr << "cannot read " << path << "\n";
      std::exit(1);
    }
    for (std::string line; std::getline(in, line);) {
      if (line.empty()) continue;
      // The split comes before unescaping, so an escaped tab inside a field does not separate.
      // Without a tab, npos makes substr take the whole line; a tab with nothing after it gives an
      // empty base, not an absent one.
      const std::size_t tab = line.find('\t');
      Entry e{unescape(std::string_view(line).substr(0, tab)), std::nullopt};
      if (tab != std::string::npos) e.base = unescape(std::string_view(line).substr(tab + 1));
      entries.push_back(std::move(e));
    }
  }
  return entries;
}

struct Figures {
  double urls_per_second;
  std::size_t parsed;
};

// Best of `rounds` timed passes after a warm-up pass.
template <typename Pass>
Figures measure(std::size_t count, int rounds, Pass pass) {
  std::size_t parsed = pass();
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    parsed = pass();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // The rate counts all entries, including those that fail to parse: 1000 entries in a best pass
  // of 0.002 s give 500,000 per second.
  return {static_cast<double>(count) / best, parsed};
}

// The base is parsed anew for each entry, so its cost is part of the timing; an entry whose base
// fails is skipped and not counted.
std::size_t talvenor_pass(const std::vector<Entry>& entries, std::size_t& sink) {
  std::size_t parsed = 0;
  for (const Entry& e : entries) {
    if (e.base) {
      const url::ParseResult base = url::parse(*e.base);
      if (!base) continue;
      const url::ParseResult r = url::parse(e.input, &base.value());
      if (r) sink += r.value().href().size(), ++parsed;
    } else {
      const url::ParseResult r = url::parse(e.input);
      if (r) sink += r.value().href().size(), ++parsed;
    }
  }
  return parsed;
}

std::size_t curl_pass(const std::vector<Entry>& entries, std::size_t& sink) {
  std::size_t parsed = 0;
  const unsigned flags = CURLU_NON_SUPPORT_SCHEME;
  for (const Entry& e : entries) {
    // A new handle per entry keeps the previous URL from acting as a base. When a base is set
    // first, libcurl resolves the input set after it against that base.
    CURLU* h = curl_url();
    bool ok = true;
    if (e.base) ok = curl_url_set(h, CURLUPART_URL, e.base->c_str(), flags) == CURLUE_OK;
    if (ok && curl_url_set(h, CURLUPART_URL, e.input.c_str(), flags) == CURLUE_OK) {
      char* href = nullptr;
      if (curl_url_get(h, CURLUPART_URL, &href, 0) == CURLUE_OK) {
        sink += std::char_traits<char>::length(href);
        ++parsed;
        curl_free(href);
      }
    }
    curl_url_cleanup(h);
  }
  return parsed;
}

std::optional<Figures> node_figures(const std::vector<std::string>& files, int rounds) {
  std::string command = "node " + std::string(NODE_SCRIPT);
  for (const std::string& f : files) command += " '" + f + "'";
  command += " " + std::to_string(rounds);
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  double rate = 0;
  std::size_t parsed = 0;
  const int fields = std::fscanf(pipe, "%lf %zu", &rate, &parsed);
  // pclose stands first so that the child is waited for even when its output could not be read.
  if (pclose(pipe) != 0 || fields != 2) return std::nullopt;
  return Figures{rate, parsed};
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files{WPT_INPUTS, ADDRESSES};
  if (argc > 1) files.assign(argv + 1, argv + argc);
  const std::vector<Entry> entries = load(files);
  const int rounds = 15;
  std::size_t sink = 0;

  std::printf("corpus: %zu entries (%s)\n", entries.size(), "WPT urltestdata inputs + generated addresses");
  const Figures ours = measure(entries.size(), rounds, [&] { return talvenor_pass(entries, sink); });
  // Global setup stays outside the timed passes.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const Figures curl = measure(entries.size(), rounds, [&] { return curl_pass(entries, sink); });
  curl_global_cleanup();
  const std::optional<Figures> node = node_figures(files, rounds);

  std::printf("%-22s %14s %10s\n", "parser", "URLs/s", "parsed");
  std::printf("%-22s %14.0f %10zu\n", "talvenor::url", ours.urls_per_second, ours.parsed);
  std::printf("%-22s %14.0f %10zu\n", "libcurl curl_url", curl.urls_per_second, curl.parsed);
  if (node) std::printf("%-22s %14.0f %10zu\n", "node URL", node->urls_per_second, node->parsed);
  std::printf("ratio talvenor::url / libcurl: %.2fx\n", ours.urls_per_second / curl.urls_per_second);
  if (node) {
    std::printf("ratio talvenor::url / node:    %.2fx (goal 3.5x)\n", ours.urls_per_second / node->urls_per_second);
  } else {
    std::printf("node: not measured (is node on PATH?)\n");
  }
  // Status 0 needs at least one non-empty href from the in-process parsers.
  return sink == 0;  // keeps the work observable
}
