#!/usr/bin/python3
"""Answers for the road drivers' tests, worked out apart from the game's code.

  road_oracle.py reach FILE   one line per query: 1 when networkx finds a
                              path from its start to its goal, else 0
  road_oracle.py turns FILE   the nodes a traffic car passes from its start
                              node, as the road graph's choice of a next node
                              draws them from the car's seed

FILE holds "node I LINK..." lines (links in order), then for reach
"query START GOAL" lines, for turns one "walk START SEED COUNT" line.
"""
import sys

import networkx


def read(path):
    links, queries, walk = {}, [], None
    with open(path) as f:
        for line in f:
            words = line.split()
            if not words:
                continue
            if words[0] == "node":
                links[int(words[1])] = [int(w) for w in words[2:]]
            elif words[0] == "query":
                queries.append((int(words[1]), int(words[2])))
            elif words[0] == "walk":
                walk = tuple(int(w) for w in words[1:4])
    return links, queries, walk


def reach(links, queries):
    graph = networkx.DiGraph()
    graph.add_nodes_from(links)
    for node, targets in links.items():
        graph.add_edges_from((node, t) for t in targets)
    for start, goal in queries:
        print(1 if networkx.has_path(graph, start, goal) else 0)


def pick(seed, node, previous, force, links):
    """The next node and the seed after: x 1664525 + 1013904223 in 32 bits,
    the draw's magnitude as a signed value modulo the link count."""
    out = links[node]
    if len(out) == 1:
        return out[0], seed
    if not out:
        return node, seed
    for _ in range(10):
        seed = (seed * 1664525 + 1013904223) & 0xFFFFFFFF
        signed = seed - (1 << 32) if seed & 0x80000000 else seed
        choice = out[abs(signed) % len(out)]
        if choice != previous:
            return choice, seed
    return None, seed


def turns(links, walk):
    start, seed, count = walk
    seed &= 0xFFFFFFFF
    current = start
    following, seed = pick(seed, start, None, True, links)
    passed = [current]
    while len(passed) < count:
        after, seed = pick(seed, following, current, False, links)
        if after is None:
            print("wait")
            return
        current, following = following, after
        passed.append(current)
    print(" ".join(str(n) for n in passed))


def main():
    command, path = sys.argv[1], sys.argv[2]
    links, queries, walk = read(path)
    if command == "reach":
        reach(links, queries)
    elif command == "turns":
        turns(links, walk)
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
