// The structure of mail in a text: where messages stand (header fields from
// a line start through the blank line, mbox "From " lines, messages one
// after another), and in each, what its bodies are: text in a transfer
// encoding and a charset, parts of a multipart body, nested messages, and
// parts that are not text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "TransferEncodings.h"

namespace kotonami::repair {

struct MailRegion {
  enum class Kind {
    Text,       // read as any text: outside messages, header fields, boundary
                // lines, bodies in 8 bits without a label or labelled UTF-8.
                // One message's text comes as one region, cut only by others.
    Body,       // the body of a text part in another label or a transfer encoding,
                // without the line breaks that end it (a boundary's, a mailbox's)
    Verbatim,   // the body of a part that is not text: as it stands
    Parameter,  // an RFC 2231 parameter of a header field
  };
  Kind kind = Kind::Text;
  std::size_t offset = 0;
  std::size_t length = 0;
  TransferEncoding encoding = TransferEncoding::Identity;  // of a Body
  std::string charset;  // of a Body or a Parameter: its label, lower case, or empty
  std::string name;     // of a Parameter
  std::string bytes;    // of a Parameter: its sections joined and decoded
};

using MailRegionSink = std::function<void(MailRegion&&)>;

// Cuts `text` into regions, in order and without a gap, and hands each to
// `sink`; a text that holds no message is one Text region (none when it is
// empty). Returns the bytes it read, each as often as it read it: a few
// readings of each byte, whatever the text.
std::size_t ReadMailStructure(std::string_view text, const MailRegionSink& sink);

}  // namespace kotonami::repair
