<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="dungeon" tilewidth="16" tileheight="16" tilecount="16" columns="8">
 <image source="dungeon_tiles.png" width="128" height="32"/>
 <tile id="3">
  <properties><property name="collides" type="bool" value="true"/></properties>
  <animation><frame tileid="3" duration="400"/><frame tileid="4" duration="400"/></animation>
 </tile>
 <tile id="5" type="coin">
  <animation><frame tileid="5" duration="250"/><frame tileid="6" duration="250"/></animation>
 </tile>
 <tile id="7"><properties><property name="exit" type="bool" value="true"/></properties></tile>
 <tile id="9">
  <objectgroup draworder="index"><object id="1" x="2" y="4" width="12" height="12"/></objectgroup>
 </tile>
</tileset>
