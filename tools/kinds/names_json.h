#pragma once
// Names in the JSON files of objects, rooms and time lines. Reading, every reference given as a
// resource name becomes its index and an object's events keyed by name become the list of
// {type, number, actions} the record form reads (records_json.h). Writing, the reverse: an index
// becomes the resource's name where the name reads back to the same index, else it stays a number.
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "project_names.h"

namespace brindle::tools {

// Code kept in files of its own, by event name ("step:begin" -> its code, system line ends).
using EventCode = std::map<std::string, std::string>;

// Throws KindError naming the field and the name at fault. The code of code adds an event each.
void Names_ReadObject(nlohmann::json& j, const ProjectNames& names, const EventCode& code);
void Names_ReadRoom(nlohmann::json& j, const ProjectNames& names);
void Names_ReadTimeLine(nlohmann::json& j, const ProjectNames& names);

// With code, events made of one plain code action (valid UTF-8) move out of the JSON into code.
void Names_WriteObject(nlohmann::json& j, const ProjectNames& names, EventCode* code);
void Names_WriteRoom(nlohmann::json& j, const ProjectNames& names);
void Names_WriteTimeLine(nlohmann::json& j, const ProjectNames& names);

// The file of an event's code in the object's folder: "step:begin" -> "step.begin.bscript".
std::string EventCode_FileName(const std::string& event);
// The event of such a file name, or "" when the name is none.
std::string EventCode_EventOf(const std::string& fileName);

}  // namespace brindle::tools
