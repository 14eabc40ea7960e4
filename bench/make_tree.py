#!/usr/bin/env python3
"""Builds the reproducible benchmark trees; called by bench/make-tree.

Every file is sparse (its length is set, nothing is written), so even the
trees with gigabytes of files take almost no disk space. The same seed gives
the same tree on every machine.
"""
import os
import random
import sys

SEED = 20240601


def make_file(dir_fd, name, size):
    fd = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC, 0o644, dir_fd=dir_fd)
    try:
        if size:
            os.ftruncate(fd, size)
    finally:
        os.close(fd)


def open_dir(name, dir_fd=None):
    return os.open(name, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC, dir_fd=dir_fd)


def mixed_size(rng):
    # Mostly small files, some medium ones, a few large ones.
    roll = rng.random()
    if roll < 0.80:
        return rng.randint(0, 16 * 1024)
    if roll < 0.98:
        return rng.randint(16 * 1024, 4 * 1024 * 1024)
    return rng.randint(4 * 1024 * 1024, 2 * 1024 * 1024 * 1024)


def wide(root_fd):
    """About 1,000,000 files under 20 top-level folders, up to 5 levels deep."""
    rng = random.Random(SEED)
    per_dir = 1_000_000 // (20 * (1 + 4 + 16 + 64 + 256))
    stack = []
    for t in reversed(range(20)):
        name = "top%02d" % t
        os.mkdir(name, dir_fd=root_fd)
        stack.append((open_dir(name, root_fd), 1))
    while stack:
        fd, level = stack.pop()
        for f in range(rng.randint(per_dir // 2, per_dir * 3 // 2)):
            make_file(fd, "f%04d.dat" % f, mixed_size(rng))
        if level < 5:
            for s in range(4):
                name = "sub%d" % s
                os.mkdir(name, dir_fd=fd)
                stack.append((open_dir(name, fd), level + 1))
        os.close(fd)
    # The start folder's own files.
    for f in range(100):
        make_file(root_fd, "root%03d.dat" % f, mixed_size(rng))


def deep(root_fd):
    """5,000 levels, two files in each."""
    fd = os.dup(root_fd)
    for level in range(5000):
        os.mkdir("d", dir_fd=fd)
        child = open_dir("d", fd)
        os.close(fd)
        fd = child
        make_file(fd, "a", level)
        make_file(fd, "b", 1000)
    os.close(fd)


def huge_dir(root_fd):
    """300,000 files in one folder."""
    rng = random.Random(SEED)
    os.mkdir("many", dir_fd=root_fd)
    fd = open_dir("many", root_fd)
    for f in range(300_000):
        make_file(fd, "file-%06d" % f, rng.randint(0, 64 * 1024))
    os.close(fd)


def many_subdirs(root_fd):
    """30,000 empty subdirectories of the start folder."""
    for d in range(30_000):
        os.mkdir("dir-%05d" % d, dir_fd=root_fd)


def huge_subdirs(root_fd):
    """300,000 empty subdirectories of the start folder."""
    for d in range(300_000):
        os.mkdir("dir-%06d" % d, dir_fd=root_fd)


def big_folders(root_fd):
    """Three folders of 300,000, 200,000 and 100,000 empty subdirectories.

    As a mail store, a cache or a build farm has them: each alone is read
    quickly, but together they keep the look-ahead full for long, with most
    of its tasks in a few deques.
    """
    for name, count in (("a", 300_000), ("b", 200_000), ("c", 100_000)):
        os.mkdir(name, dir_fd=root_fd)
        fd = open_dir(name, root_fd)
        for d in range(count):
            os.mkdir("dir-%06d" % d, dir_fd=fd)
        os.close(fd)


def million_dirs(root_fd):
    """1,000 folders of 1,000 empty subfolders each: 1,001,000 directories."""
    for d in range(1000):
        name = "dir-%03d" % d
        os.mkdir(name, dir_fd=root_fd)
        fd = open_dir(name, root_fd)
        for e in range(1000):
            os.mkdir("sub-%03d" % e, dir_fd=fd)
        os.close(fd)


def mixed(root_fd):
    """Everything that is awkward for a scanner."""
    def path_file(rel, size):
        parts = rel.split(b"/")
        fd = os.dup(root_fd)
        for p in parts[:-1]:
            try:
                os.mkdir(p, dir_fd=fd)
            except FileExistsError:
                pass
            child = open_dir(p, fd)
            os.close(fd)
            fd = child
        make_file(fd, parts[-1], size)
        os.close(fd)

    path_file(b".hidden", 123)
    path_file(b".config/settings.ini", 456)
    path_file(b"docs/with spaces in name.txt", 7890)
    path_file(b"docs/new\nline.txt", 321)
    path_file(b"docs/bad\xff\xfebytes.txt", 654)
    path_file(b"docs/\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4.txt", 987)
    path_file(b"docs/tab\there", 5)
    path_file(b"media/disk.img", 5_000_000_000)
    path_file(b"media/photo.jpg", 2_345_678)
    path_file(b"tree/a/b/c/d/e/leaf.bin", 42)
    path_file(b"closed/secret.txt", 999)
    os.link(b"media/photo.jpg", b"docs/photo-hardlink.jpg", src_dir_fd=root_fd, dst_dir_fd=root_fd)
    os.symlink(b"../media/photo.jpg", b"docs/link-to-file", dir_fd=root_fd)
    os.symlink(b"../tree", b"docs/link-to-dir", dir_fd=root_fd)
    os.symlink(b"loop-b", b"docs/loop-a", dir_fd=root_fd)
    os.symlink(b"loop-a", b"docs/loop-b", dir_fd=root_fd)
    os.symlink(b"..", b"tree/a/up", dir_fd=root_fd)
    os.symlink(b"missing-target", b"docs/dangling", dir_fd=root_fd)
    os.mkfifo(b"media/fifo", dir_fd=root_fd)
    os.mkdir(b"empty", dir_fd=root_fd)
    os.chmod(b"closed", 0, dir_fd=root_fd)


KINDS = {"wide": wide, "deep": deep, "huge-dir": huge_dir, "mixed": mixed,
         "many-subdirs": many_subdirs, "huge-subdirs": huge_subdirs, "big-folders": big_folders,
         "million-dirs": million_dirs}


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in KINDS:
        sys.exit("usage: make_tree.py %s DIR" % "|".join(KINDS))
    fd = open_dir(sys.argv[2])
    try:
        KINDS[sys.argv[1]](fd)
    finally:
        os.close(fd)


if __name__ == "__main__":
    main()
