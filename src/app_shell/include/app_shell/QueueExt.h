#pragma once
// Queue operations on a vector: enqueue at the end, dequeue from the front.

#include <optional>
#include <utility>
#include <vector>

template <class T>
void enqueue(std::vector<T>& queue, T object) {
  queue.push_back(std::move(object));
}

// The first object, removed from the queue; none when the queue is empty.
template <class T>
std::optional<T> dequeue(std::vector<T>& queue) {
  if (queue.empty()) return std::nullopt;
  T first = std::move(queue.front());
  queue.erase(queue.begin());
  return first;
}

template <class T>
bool isEmpty(const std::vector<T>& queue) {
  return queue.empty();
}
