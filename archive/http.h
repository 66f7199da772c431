// SPDX-License-Identifier: MIT
#pragma once
// A request and its answer as the archive's routes see them, and the table
// that maps a method and a path to a route. Nothing here knows the HTTP
// server that carries them: the server fills an HttpRequest (with the body
// already read, within its limits), looks the route up, and sends what the
// route put into the HttpResponse.

#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace archive {

using HttpFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;                 // "GET", "POST", ...
  std::string path;                   // decoded, without the query string
  std::vector<std::string> captures;  // the groups of the route's pattern
  HttpFields query;                   // decoded, in the order sent
  HttpFields headers;                 // names as sent
  std::string body;
  std::string peer;    // the client's address as the connection gives it
  std::string client;  // the address that counts for limits and the log (the
                       // peer, or what a trusted proxy says it forwards)

  bool hasParam(const std::string& name) const;
  // The first value of a query parameter, or "".
  std::string param(const std::string& name) const;
  std::vector<std::string> params(const std::string& name) const;
  // The first value of a header, its name matched without regard to case,
  // or "".
  std::string header(const std::string& name) const;
};

struct HttpResponse {
  int status = 200;
  HttpFields headers;  // besides Content-Type and Content-Length
  std::string contentType;
  std::string body;

  void setContent(std::string content, std::string type) {
    body = std::move(content);
    contentType = std::move(type);
  }
  void setHeader(const std::string& name, const std::string& value);
};

using HttpHandler = std::function<void(const HttpRequest&, HttpResponse&)>;

struct Route {
  std::string method;
  std::string pattern;  // the whole path: literal, or a regular expression
  HttpHandler handle;
  // For a route that takes a body: looks at the request before its body
  // is read (body still empty) and returns false, with the answer filled,
  // when it is refused anyway, so that a refused upload is never read.
  std::function<bool(const HttpRequest&, HttpResponse&)> admit;
  bool takesBody = false;

  std::regex compiled;
  bool literal = true;
};

class RouteTable {
 public:
  // Adds a route; pattern is the whole path, where ( ) groups become the
  // request's captures.
  Route& add(std::string method, std::string pattern, HttpHandler handle);

  // The route for a method and path (HEAD finds GET's), with the pattern's
  // groups in captures; nullptr when none. allowed then lists the methods
  // the path has ("" when the path is unknown).
  const Route* find(const std::string& method, const std::string& path,
                    std::vector<std::string>& captures, std::string& allowed) const;

  // Headers every answer carries, whoever made it.
  HttpFields commonHeaders;
  // Fills the answer for a request that no route answers or that the
  // server refused before any route saw it (404, 405, 408, 413, ...).
  std::function<void(const HttpRequest&, HttpResponse&, int status)> refuse;

 private:
  std::vector<Route> routes_;
};

}  // namespace archive
