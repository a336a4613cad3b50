// Another copy of the program, as far as named markers go, for the tests of
// the markers and wake-ups between processes. Reads commands from stdin, one
// a line, and answers each with one line on stdout:
//
//   claim NAME       -> Taken | HeldByPeer | Failed
//   release NAME     -> released
//   post W L NAME    -> true | false
//
// NAME is the rest of the line. Wake-ups for markers it holds are printed
// as "received W L NAME". It
// prints "ready" once it reads commands and ends at the end of its input.
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <sstream>
#include <string>

#include "platform/linux/instance_markers.h"

namespace {

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string claimText(lumbra::MarkerClaim claim) {
  switch (claim) {
    case lumbra::MarkerClaim::Taken: return "Taken";
    case lumbra::MarkerClaim::HeldByPeer: return "HeldByPeer";
    default: return "Failed";
  }
}

void run(lumbra::linuxp::InstanceMarkers& markers, const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  long long w = 0, l = 0;
  if (command == "post") in >> w >> l;
  in.get();  // the space before the name
  std::string name;
  std::getline(in, name);
  if (command == "claim") {
    say(claimText(markers.claimMarker(name)));
  } else if (command == "release") {
    markers.releaseMarker(name);
    say("released");
  } else if (command == "post") {
    say(markers.post(name, static_cast<lumbra::WPARAM>(w), static_cast<lumbra::LPARAM>(l)) ? "true" : "false");
  } else {
    say("unknown " + command);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  lumbra::linuxp::InstanceMarkers markers;
  markers.setReceiver([](const std::string& name, lumbra::WPARAM w, lumbra::LPARAM l) {
    say("received " + std::to_string(w) + " " + std::to_string(l) + " " + name);
  });
  std::string pending;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char chunk[512];
    const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
      input.setEnabled(false);
      QCoreApplication::quit();
      return;
    }
    pending.append(chunk, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      run(markers, line);
    }
  });
  say("ready");
  return app.exec();
}
